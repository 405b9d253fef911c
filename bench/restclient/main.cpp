// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

// Small JSON GETs over keep-alive to a local nginx, three ways, at 1 and at 6 requests in flight:
//   1. bare QNetworkAccessManager, decoded by hand with QJsonDocument;
//   2. QRestClient::request without interceptors, the same decode;
//   3. a declared function of a QRestService (retry, time-out and a log interceptor without
//      sink), decoded through its typed declaration.
// Wall time and process CPU time (all threads) per request, best of several rounds in which
// the rows take turns, and the median of each row's CPU ratio to row 1 within a round.
//
//     restclient_bench [requests per row and round = 1000] [rounds = 15] [only this row]

#include <qrestclient.h>
#include <qrestfunction.h>
#include <qrestloginterceptor.h>
#include <qrestservice.h>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qelapsedtimer.h>
#include <QtCore/qeventloop.h>
#include <QtCore/qfile.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qprocess.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qthread.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtNetwork/qtcpserver.h>
#include <QtNetwork/qtcpsocket.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <time.h>
#include <vector>

// Serves one fixed JSON object from an nginx process that it starts itself, and measures several
// ways to fetch and decode it. main() starts the server, builds one client for each way and passes
// each request function to measure(), first for a warm-up and then in rounds. A request function
// reports through a callback, and that callback starts the next request, so a steady number stays
// in flight. The results gather in one Figures per way, from which the table is printed.
class Item
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(double price MEMBER price)
    Q_PROPERTY(bool available MEMBER available)
    Q_PROPERTY(QStringList tags MEMBER tags)

public:
    int id = 0;
    QString name;
    double price = 0;
    bool available = false;
    QStringList tags;
};

namespace {

// measure() expects the id 42 from each request, so a change here needs the same change in its
// checksum.
const char itemJson[] = R"({"id":42,"name":"pear","price":1.25,"available":true,"tags":["fruit","green"]})";

Item decodeByHand(const QByteArray &body)
{
    // A body that is not valid JSON gives an empty object and so an item with id 0, which the
    // checksum in measure() notices.
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    Item item;
    item.id = object.value(QLatin1String("id")).toInt();
    item.name = object.value(QLatin1String("name")).toString();
    item.price = object.value(QLatin1String("price")).toDouble();
    item.available = object.value(QLatin1String("available")).toBool();
    const QJsonArray tags = object.value(QLatin1String("tags")).toArray();
    item.tags.reserve(tags.size());
    for (const QJsonValue &tag : tags)
        item.tags.append(tag.toString());
    return item;
}

double cpuSeconds()
{
    timespec now{};
    // This clock adds up all threads of this process, including those Qt starts for networking.
    // nginx is a separate process and is not counted.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// nginx on a free loopback port, from a configuration in a folder of its own.
class Nginx
{
public:
    bool start()
    {
        if (!dir.isValid())
            return fail("no temporary folder");
        // The workers run as another user: the folder and the files must be readable by others.
        const QFileDevice::Permissions readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                | QFileDevice::ExeOther;
        QFile::setPermissions(dir.path(), readable);
        QDir(dir.path()).mkdir(QStringLiteral("html"));
        QFile::setPermissions(dir.filePath(QStringLiteral("html")), readable);
        QFile item(dir.filePath(QStringLiteral("html/item.json")));
        if (!item.open(QIODevice::WriteOnly) || item.write(itemJson) < 0)
            return fail("cannot write item.json");
        // Closing writes out what QFile still buffers, so nginx finds the whole file.
        item.close();
        item.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                            | QFileDevice::ReadOther);

        port = freePort();
        const QByteArray root = dir.path().toUtf8();
        // The log, pid and temporary paths all point into the temporary folder, so nginx does not
        // need its system-wide ones. The high keep-alive limits stop the server from closing
        // connections in the middle of a measurement, which would add reconnects to the times.
        const QByteArray config = "worker_processes 1;\n"
                                  "error_log " + root + "/error.log;\n"
                                  "pid " + root + "/nginx.pid;\n"
                                  "events { worker_connections 256; }\n"
                                  "http {\n"
                                  "  access_log off;\n"
                                  "  client_body_temp_path " + root + "/body;\n"
                                  "  proxy_temp_path " + root + "/proxy;\n"
                                  "  fastcgi_temp_path " + root + "/fastcgi;\n"
                                  "  uwsgi_temp_path " + root + "/uwsgi;\n"
                                  "  scgi_temp_path " + root + "/scgi;\n"
                                  "  keepalive_requests 10000000;\n"
                                  "  keepalive_timeout 300s;\n"
                                  "  types { application/json json; }\n"
                                  "  server {\n"
                                  "    listen 127.0.0.1:" + QByteArray::number(port) + ";\n"
                                  "    root " + root + "/html;\n"
                                  "  }\n"
                                  "}\n";
        QFile conf(dir.filePath(QStringLiteral("nginx.conf")));
        if (!conf.open(QIODevice::WriteOnly) || conf.write(config) < 0)
            return fail("cannot write nginx.conf");
        conf.close();
        conf.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                            | QFileDevice::ReadOther);

        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // "daemon off" keeps nginx in the foreground as a direct child. Otherwise it would fork
        // and the started process would exit, and neither the state check below nor stop() would
        // reach the real server.
        process.start(QStringLiteral("/usr/sbin/nginx"),
                      {QStringLiteral("-p"), dir.path(), QStringLiteral("-c"), conf.fileName(),
                       QStringLiteral("-g"), QStringLiteral("daemon off;")});
        if (!process.waitForStarted(5000))
            return fail("cannot start /usr/sbin/nginx (Debian's nginx-light)");
        // A started process may not be listening yet, so this tries up to 100 times with a pause
        // of 20 ms. It gives up early if nginx has exited, for example because of a bad
        // configuration.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
            if (probe.waitForConnected(100))
                return true;
            if (process.state() != QProcess::Running)
                break;
            QThread::msleep(20);
        }
        return fail("nginx does not answer");
    }

    void stop()
    {
        // main() calls stop() and the destructor calls it again; the second call ends here.
        if (process.state() == QProcess::NotRunning)
            return;
        // Asks nginx to end first and kills it only if it is still running after 5 seconds.
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    ~Nginx() { stop(); }

    QByteArray baseUrl() const { return "http://127.0.0.1:" + QByteArray::number(port); }

private:
    static int freePort()
    {
        QTcpServer server;
        // Port 0 lets the system choose a free one. The socket closes when this function returns,
        // which leaves the port for nginx to bind.
        server.listen(QHostAddress::LocalHost, 0);
        return server.serverPort();
    }

    bool fail(const char *text)
    {
        std::fprintf(stderr, "nginx: %s\n", text);
        return false;
    }

    // The destructor stops nginx before the members are destroyed, so the folder is removed only
    // after the server has had its chance to end.
    QTemporaryDir dir;
    QProcess process;
    int port = 0;
};

class ItemApi : public QRestService
{
public:
    explicit ItemApi(const char *baseUrl)
        : QRestService(baseUrl)
    {
        addInterceptor(QRestLogInterceptor::create({}));
    }

    QRestFunction<Item()> getItem{this, QRestRequest::GET, "/item.json", "getItem"};
};

struct Figures
{
    // The largest double, so that the first measurement replaces it. The same holds for cpu.
    double wall = std::numeric_limits<double>::max();
    double cpu = std::numeric_limits<double>::max();
    // CPU time of the latest measurement, not the best one: main() needs it to compare the rows
    // within one round.
    double lastCpu = 0;
    std::vector<double> ratios; // CPU time to row 1's in the same round
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    // Sorts its own copy, so the caller's order of rounds is kept. For 1, 2, 4 and 9 the result is
    // (2 + 4) / 2 = 3.
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs `requests` calls with `inFlight` of them at once; start(done) begins one call, which
// calls done(id) when it has decoded its item.
void measure(int requests, int inFlight, const std::function<void(const std::function<void(int)> &)> &start,
             Figures &best)
{
    QEventLoop loop;
    int started = 0;
    int finished = 0;
    // Failed requests report id 0, so they lower the sum: with 1000 requests it should be 42000,
    // and one failure makes it 41958.
    long long checksum = 0;
    // Declared before it is assigned because the lambda passes itself on to the next request. The
    // requests keep only a reference to it, which stays valid because loop.exec() returns after
    // the last one has finished.
    std::function<void(int)> done;
    done = [&](int id) {
        checksum += id;
        ++finished;
        // With 1000 requests and 6 in flight, each of the first 994 completions starts another
        // request. The next five only count, and the last one leaves the loop.
        if (started < requests) {
            ++started;
            start(done);
        } else if (finished == requests) {
            loop.quit();
        }
    };
    QElapsedTimer wall;
    const double cpu = cpuSeconds();
    wall.start();
    // Never starts more than the total, should that be smaller than the number in flight. The
    // counter goes up before the call because done reads it to decide whether to go on.
    for (; started < std::min(inFlight, requests);) {
        ++started;
        start(done);
    }
    loop.exec();
    const double wallSeconds = double(wall.nsecsElapsed()) * 1e-9;
    const double cpuUsed = cpuSeconds() - cpu;
    if (checksum != 42LL * requests)
        std::fprintf(stderr, "wrong items: %lld\n", checksum);
    // Seconds for the whole batch become microseconds per request: 0.25 s for 1000 requests is
    // 250.
    best.wall = std::min(best.wall, wallSeconds * 1e6 / requests);
    best.lastCpu = cpuUsed * 1e6 / requests;
    best.cpu = std::min(best.cpu, best.lastCpu);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, which max turns into 1.
    const int requests = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 15;
    // For profiling: only this row (1 to 3) after the warm-up.
    const int only = argc > 3 ? atoi(argv[3]) - 1 : -1;

    Nginx nginx;
    if (!nginx.start())
        return 1;
    const QByteArray baseUrl = nginx.baseUrl();
    const QUrl itemUrl(QString::fromUtf8(baseUrl + "/item.json"));

    // Each client object lives through all rounds, so that its connections can be reused; a new
    // manager for each request would have to connect again.
    QNetworkAccessManager manager;
    QRestClient client(baseUrl.constData());
    ItemApi api(baseUrl.constData());

    const auto bare = [&](const std::function<void(int)> &done) {
        QNetworkReply *reply = manager.get(QNetworkRequest(itemUrl));
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, &done] {
            // The reply is still emitting its signal here, so it must not be deleted directly.
            // deleteLater leaves that to the event loop, and the body can still be read below.
            reply->deleteLater();
            done(reply->error() == QNetworkReply::NoError ? decodeByHand(reply->readAll()).id : 0);
        });
    };
    const auto plain = [&](const std::function<void(int)> &done) {
        QRestRequest request(QRestRequest::GET, "/item.json");
        client.request(request)
                .then([&done](const QByteArray &body) { done(decodeByHand(body).id); })
                .fail([&done](const std::exception &) { done(0); });
    };
    const auto declared = [&](const std::function<void(int)> &done) {
        api.getItem().then([&done](const Item &item) { done(item.id); }).fail([&done](const std::exception &) {
            done(0);
        });
    };
    // The common function type lets measure() drive all rows through the same code. The names
    // below must stay in the same order.
    const std::function<void(const std::function<void(int)> &)> rows[] = {bare, plain, declared};
    const char *const names[] = {"QNetworkAccessManager + QJsonDocument", "QRestClient::request + QJsonDocument",
                                 "QRestService declared function"};

    std::printf("%d requests per row and round, best of %d rounds, GET %s\n\n", requests, rounds,
                itemUrl.toString().toUtf8().constData());
    // The ratio of the best rounds, and the median of the ratios within each round, which the
    // machine's changing load disturbs less.
    std::printf("%-9s  %-40s %12s %12s %10s %13s\n", "in flight", "row", "wall us/req", "CPU us/req", "CPU ratio",
                "median ratio");
    for (const int inFlight : {1, 6}) {
        Figures best[3];
        // These figures are thrown away. The warm-up takes costs such as the first connection out
        // of the measured rounds, and it uses at most 200 requests per row.
        Figures warmUp[3];
        for (int row = 0; row < 3; ++row)
            measure(std::min(requests, 200), inFlight, rows[row], warmUp[row]);
        for (int round = 0; round < rounds; ++round) {
            for (int row = 0; row < 3; ++row) {
                if (only < 0 || only == row)
                    measure(requests, inFlight, rows[row], best[row]);
            }
            // A ratio needs row 1 from the same round, so none are collected when only one row
            // runs, and median() then returns 0. With 60 us against 50 us for row 1 the ratio is
            // 1.2; row 1's own is 1.
            if (only < 0) {
                for (int row = 0; row < 3; ++row)
                    best[row].ratios.push_back(best[row].lastCpu / best[0].lastCpu);
            }
        }
        for (int row = 0; row < 3; ++row) {
            std::printf("%-9d  %-40s %12.1f %12.1f %9.2fx %12.2fx\n", inFlight, names[row], best[row].wall,
                        best[row].cpu, best[row].cpu / best[0].cpu, median(best[row].ratios));
        }
    }
    nginx.stop();
    return 0;
}

#include "main.moc"
