// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "httpbinserver_p.h"
#include "httpserver_p.h"
#include "methodsetter_p.h"

#include <memory>
#include <qrestclient.h>
#include <qrestexception.h>
#include <qresthostinterceptor.h>
#include <qrestloginterceptor.h>
#include <qrestproxyinterceptor.h>
#include <qrestrequest.h>
#include <qreststathelper.h>

#include <QtCore/qbuffer.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qpointer.h>
#include <QtCore/qtemporarydir.h>
#include <QtNetwork/qhttpmultipart.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkproxy.h>
#include <QtTest>

namespace {

// Records what passes it, and when it ends the chain answers without the network.
class Recorder : public QRestInterceptor
{
public:
    Recorder(QByteArray name, QList<QByteArray> *trace, bool last = false)
        : name(std::move(name)),
          trace(trace),
          last(last)
    {
    }

    QtPromise::QPromise<QNetworkReply *> intercept(QNetworkRequest &request) override
    {
        trace->append(name);
        seen = request;
        if (last)
            return QtPromise::QPromise<QNetworkReply *>::resolve(nullptr);
        return processNext(request);
    }

    void attached(QRestClient *client) override
    {
        attachedTo.append(client);
        headWhenAttached = client->interceptors().last() == this && parent() == client;
    }

    void detached(QRestClient *client) override { detachedFrom.append(client); }

    QByteArray name;
    QList<QByteArray> *trace;
    bool last;
    QNetworkRequest seen;
    QList<QRestClient *> attachedTo;
    QList<QRestClient *> detachedFrom;
    bool headWhenAttached = false;
};

class Staging : public QRestHostInterceptor
{
protected:
    QString mapHost(const QString &host) override
    {
        return host == QLatin1String("api.example.com") ? QStringLiteral("staging.example.com") : host;
    }
};

class Proxy : public QRestProxyInterceptor
{
public:
    explicit Proxy(const QByteArray &url) { setUrl(url); }
    ~Proxy() override { ++destroyed; }
    static int destroyed;
};
int Proxy::destroyed = 0;

QRestInterceptor *head(QRestClient &client)
{
    return client.interceptors().last();
}

QNetworkAccessManager *managerOf(QRestClient &client)
{
    return client.findChild<QNetworkAccessManager *>(QString(), Qt::FindDirectChildrenOnly);
}

// Answers every request with one raw response (anything, well-formed or not), then either
// closes, resets, or keeps the connection open and sends \a tail forever.
class RawServer : public QTcpServer
{
public:
    enum Ending { Close, Reset, Endless };

    explicit RawServer(QByteArray response, Ending ending = Close)
        : response(std::move(response)),
          ending(ending)
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QByteArray url(const char *path) const { return "http://127.0.0.1:" + QByteArray::number(serverPort()) + path; }

    QList<QByteArray> received;

private:
    void answer(QTcpSocket *socket)
    {
        // Per socket, not in a table keyed by address: a new socket may reuse a deleted one's.
        if (socket->property("answered").toBool())
            return;
        QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
        socket->setProperty("buffer", buffer);
        if (!buffer.contains("\r\n\r\n"))
            return;
        socket->setProperty("answered", true);
        received.append(buffer);
        socket->write(response);
        if (ending == Close) {
            socket->disconnectFromHost();
        } else if (ending == Reset) {
            socket->flush();
            socket->abort();
        } else {
            auto *pump = new QTimer(socket);
            connect(pump, &QTimer::timeout, socket, [socket] {
                if (socket->bytesToWrite() < 1 << 20)
                    socket->write(QByteArray(64 * 1024, 'x'));
            });
            pump->start(1);
        }
    }

    QByteArray response;
    Ending ending;
};

// Takes at most \a limit bytes, then refuses every write.
class LimitedDevice : public QIODevice
{
public:
    explicit LimitedDevice(qint64 limit) : limit(limit) {}
    QByteArray data;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *bytes, qint64 size) override
    {
        const qint64 room = qMin(size, limit - qint64(data.size()));
        if (room <= 0) {
            setErrorString(QStringLiteral("device full"));
            return -1;
        }
        data.append(bytes, room);
        return room;
    }

private:
    qint64 limit;
};

struct Outcome
{
    bool settled = false;
    bool fulfilled = false;
    QByteArray body;
    int code = -1;
    QByteArray message;
};

Outcome settle(const QtPromise::QPromise<QByteArray> &promise, int timeoutMs = 15000)
{
    Outcome outcome;
    outcome.settled = QTest::qWaitFor([&] { return !promise.isPending(); }, timeoutMs);
    if (!outcome.settled)
        return outcome;
    promise
        .then([&](const QByteArray &body) {
            outcome.fulfilled = true;
            outcome.body = body;
        })
        .fail([&](const QRestException &error) {
            outcome.code = error.code();
            outcome.message = error.message();
        })
        .wait();
    return outcome;
}

// httpbin's /range/N body: the alphabet over and over.
QByteArray alphabet(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

} // namespace

class tst_QRestClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // First: it expects the process's first trace id.
    void traceIdsAcrossClients();
    void newClient();
    void chainOrder();
    void removing();
    void removingUnknown();
    void lookups();
    void lookupReturnsFirstInChainOrder();
    void baseHeaders();
    void properties();
    void proxy_data();
    void proxy();
    void proxyInterceptor();
    void hostInterceptor_data();
    void hostInterceptor();
    void logInterceptorMarksRequest();
    void ownership();
    void networkCall_data();
    void networkCall();
    void multipartLivesWithItsReply();

    void sendByMethod_data();
    void sendByMethod();
    void unsupportedMethod_data();
    void unsupportedMethod();
    void rangeHeader_data();
    void rangeHeader();
    void resumeFromHttpbin();
    void resumeAnsweredWhole_data();
    void resumeAnsweredWhole();
    void resumeWithWrongContentRange();
    void resumeAnsweredWithError();
    void clientDestroyedWhileRunning();
    void timeout_data();
    void timeout();
    void progressRestartsTimeout_data();
    void progressRestartsTimeout();
    void statHelperReusedAcrossRequests();
    void responseDevice();
    void responseDeviceCannotOpen();
    void responseDeviceStopsAccepting_data();
    void responseDeviceStopsAccepting();
    void contextDestroyed();
    void callChainReused();
    void errorReplyBeforeRejection();
    void multipartSentTwice();
    void badResponses_data();
    void badResponses();

private:
    HttpbinServer httpbin;
};

void tst_QRestClient::initTestCase()
{
    QVERIFY2(httpbin.start(), qPrintable(httpbin.errorString()));
}

void tst_QRestClient::traceIdsAcrossClients()
{
    QList<QByteArray> trace;
    QRestClient first("");
    QRestClient second("");
    auto *a = new Recorder("a", &trace, true);
    auto *b = new Recorder("b", &trace, true);
    first.addInterceptor(a);
    second.addInterceptor(b);

    QList<qulonglong> ids;
    for (QRestClient *client : {&first, &second, &first}) {
        QRestRequest request(QRestRequest::GET, "http://127.0.0.1:1/");
        client->request(request);
        const QNetworkRequest &seen = client == &second ? b->seen : a->seen;
        QCOMPARE(seen.attribute(AttributeTraceId).metaType(), QMetaType::fromType<qulonglong>());
        QCOMPARE(seen.attribute(AttributeTraceAttempt), QVariant(0));
        ids.append(seen.attribute(AttributeTraceId).toULongLong());
    }
    QCOMPARE(ids, (QList<qulonglong>{1, 2, 3}));
}

void tst_QRestClient::newClient()
{
    QRestClient client("http://localhost/api");
    QCOMPARE(client.baseUrl(), QByteArray("http://localhost/api"));
    QCOMPARE(client.interceptors(), QList<QRestInterceptor *>{&client});
    QCOMPARE(client.interceptor(QRestClient::staticMetaObject), &client);
    QCOMPARE(client.interceptor(QByteArray("QRestClient")), &client);
    QCOMPARE(client.interceptor(QByteArray("qrestclient")), nullptr);
    QCOMPARE(client.interceptor(QRestInterceptor::staticMetaObject), nullptr);
    QCOMPARE(client.next(), nullptr);
    QVERIFY(client.baseHeaders().isEmpty());
    QVERIFY(!client.parent());
    QVERIFY(managerOf(client));
}

void tst_QRestClient::chainOrder()
{
    QList<QByteArray> trace;
    QRestClient client("");
    auto *end = new Recorder("end", &trace, true);
    auto *a = new Recorder("A", &trace);
    auto *b = new Recorder("B", &trace);
    client.addInterceptor(end);
    client.addInterceptor(a);
    client.addInterceptor(b);

    QCOMPARE(client.interceptors(), (QList<QRestInterceptor *>{&client, end, a, b}));
    QCOMPARE(b->next(), a);
    QCOMPARE(a->next(), end);
    QCOMPARE(end->next(), &client);
    for (Recorder *recorder : {end, a, b}) {
        QCOMPARE(recorder->attachedTo, QList<QRestClient *>{&client});
        QVERIFY(recorder->headWhenAttached);
        QCOMPARE(recorder->parent(), &client);
    }

    QNetworkRequest request;
    head(client)->intercept(request);
    QCOMPARE(trace, (QList<QByteArray>{"B", "A", "end"}));
}

void tst_QRestClient::removing()
{
    QList<QByteArray> trace;
    QRestClient client("");
    auto *end = new Recorder("end", &trace, true);
    auto *a = new Recorder("A", &trace);
    auto *b = new Recorder("B", &trace);
    client.addInterceptor(end);
    client.addInterceptor(a);
    client.addInterceptor(b);

    client.removeInterceptor(a);
    std::unique_ptr<Recorder> removed(a);
    QCOMPARE(a->parent(), nullptr);
    QCOMPARE(a->next(), nullptr);
    QCOMPARE(a->detachedFrom, QList<QRestClient *>{&client});
    QCOMPARE(client.interceptors(), (QList<QRestInterceptor *>{&client, end, b}));
    QNetworkRequest request;
    head(client)->intercept(request);
    QCOMPARE(trace, (QList<QByteArray>{"B", "end"}));

    // Removing the head makes its successor the head.
    client.removeInterceptor(b);
    QScopedPointer<Recorder> removedHead(b);
    QCOMPARE(b->detachedFrom, QList<QRestClient *>{&client});
    QCOMPARE(client.interceptors(), (QList<QRestInterceptor *>{&client, end}));

    // A removed interceptor may join again.
    client.addInterceptor(removed.release());
    QCOMPARE(client.interceptors(), (QList<QRestInterceptor *>{&client, end, a}));
    QCOMPARE(a->attachedTo.size(), 2);
}

void tst_QRestClient::removingUnknown()
{
    QList<QByteArray> trace;
    QRestClient client("");
    QRestClient other("");
    auto *a = new Recorder("A", &trace);
    client.addInterceptor(a);
    Recorder stranger("stranger", &trace);
    auto *foreign = new Recorder("foreign", &trace);
    other.addInterceptor(foreign);

    client.removeInterceptor(&stranger);
    client.removeInterceptor(foreign);
    client.removeInterceptor(&client);
    QVERIFY(stranger.detachedFrom.isEmpty());
    QVERIFY(foreign->detachedFrom.isEmpty());
    QCOMPARE(foreign->parent(), &other);
    QCOMPARE(client.interceptors(), (QList<QRestInterceptor *>{&client, a}));
    QCOMPARE(other.interceptors(), (QList<QRestInterceptor *>{&other, foreign}));
}

void tst_QRestClient::lookups()
{
    QRestClient client("");
    auto *host = new QRestHostInterceptor;
    auto *log = new QRestLogInterceptor;
    client.addInterceptor(host);

    // The host, log and proxy interceptors answer QRestInterceptor's meta-object.
    QCOMPARE(host->metaObject(), &QRestInterceptor::staticMetaObject);
    QCOMPARE(log->metaObject()->className(), "QRestInterceptor");
    Proxy proxy("http://proxy:1");
    QCOMPARE(proxy.metaObject(), &QRestInterceptor::staticMetaObject);

    QCOMPARE(client.interceptor(QByteArray("QRestHostInterceptor")), nullptr);
    QCOMPARE(client.interceptor(QByteArray("QRestInterceptor")), host);
    QCOMPARE(client.interceptor(QRestInterceptor::staticMetaObject), host);
    client.addInterceptor(log);
    QCOMPARE(client.interceptor(QByteArray("QRestLogInterceptor")), nullptr);
    QCOMPARE(client.interceptor(QByteArray("QRestInterceptor")), log);
    QCOMPARE(client.interceptor(QRestClient::staticMetaObject), &client);
}

void tst_QRestClient::lookupReturnsFirstInChainOrder()
{
    QRestClient client("");
    auto *first = new QRestHostInterceptor;
    auto *second = new QRestHostInterceptor;
    client.addInterceptor(first);
    client.addInterceptor(second);
    QCOMPARE(client.interceptor(QByteArray("QRestInterceptor")), second);
    client.removeInterceptor(second);
    delete second;
    QCOMPARE(client.interceptor(QRestInterceptor::staticMetaObject), first);
}

void tst_QRestClient::baseHeaders()
{
    QRestClient client("");
    static const char literal[] = "Accept";
    client.setBaseHeader(literal, "text/plain");
    client.setBaseHeader(literal, "application/json");
    QCOMPARE(client.baseHeaders().size(), 1);
    QCOMPARE(client.baseHeaders().value(literal), QByteArray("application/json"));

    // The same text at another address is another key.
    const QByteArray copy(literal);
    client.setBaseHeader(copy.constData(), "text/html");
    QCOMPARE(client.baseHeaders().size(), 2);
    QCOMPARE(client.baseHeaders().value(literal), QByteArray("application/json"));
    QCOMPARE(client.baseHeaders().value(copy.constData()), QByteArray("text/html"));
}

void tst_QRestClient::properties()
{
    QRestClient client("http://a");
    const QMetaObject *meta = client.metaObject();
    QCOMPARE(meta->className(), "QRestClient");
    for (const char *name : {"baseUrl", "proxyUrl"}) {
        const QMetaProperty property = meta->property(meta->indexOfProperty(name));
        QVERIFY2(property.isValid(), name);
        QCOMPARE(property.metaType(), QMetaType::fromType<QByteArray>());
        QVERIFY(property.isDesignable() && property.isScriptable() && property.isStored());
        QVERIFY(!property.hasNotifySignal());
    }
    QVERIFY(meta->indexOfSignal("onErrorReply(QNetworkReply*)") >= 0);

    QVERIFY(client.setProperty("baseUrl", QByteArray("http://b/api")));
    QCOMPARE(client.baseUrl(), QByteArray("http://b/api"));
    QVERIFY(client.setProperty("proxyUrl", QByteArray("http://proxy:8080")));
    QCOMPARE(client.proxyUrl(), QByteArray("http://proxy:8080"));
    QCOMPARE(client.property("proxyUrl").toByteArray(), QByteArray("http://proxy:8080"));

    // The base URL is stored unchanged.
    client.setBaseUrl("no url at all/");
    QCOMPARE(client.property("baseUrl").toByteArray(), QByteArray("no url at all/"));
}

void tst_QRestClient::proxy_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("readBack");

    QTest::newRow("http") << QByteArray("http://proxy.example:3128") << int(QNetworkProxy::HttpProxy)
                          << "proxy.example" << 3128 << QByteArray("http://proxy.example:3128");
    QTest::newRow("HTTP in capitals") << QByteArray("HTTP://Proxy.Example:3128") << int(QNetworkProxy::HttpProxy)
                                      << "proxy.example" << 3128 << QByteArray("http://proxy.example:3128");
    QTest::newRow("sock5") << QByteArray("sock5://10.0.0.1:1080") << int(QNetworkProxy::Socks5Proxy) << "10.0.0.1"
                           << 1080 << QByteArray("sock5://10.0.0.1:1080");
    QTest::newRow("socks5") << QByteArray("socks5://10.0.0.1:1080") << int(QNetworkProxy::Socks5Proxy)
                            << "10.0.0.1" << 1080 << QByteArray("sock5://10.0.0.1:1080");
    QTest::newRow("SOCKS5") << QByteArray("SOCKS5://10.0.0.1:1080") << int(QNetworkProxy::Socks5Proxy)
                            << "10.0.0.1" << 1080 << QByteArray("sock5://10.0.0.1:1080");
    QTest::newRow("no port") << QByteArray("http://proxy") << int(QNetworkProxy::HttpProxy) << "proxy" << 65535
                             << QByteArray("http://proxy:65535");
    QTest::newRow("user info unused") << QByteArray("http://user:secret@proxy:8080") << int(QNetworkProxy::HttpProxy)
                                      << "proxy" << 8080 << QByteArray("http://proxy:8080");
    QTest::newRow("socks4") << QByteArray("socks4://10.0.0.1:1080") << int(QNetworkProxy::DefaultProxy)
                            << "10.0.0.1" << 1080 << QByteArray();
    QTest::newRow("https") << QByteArray("https://proxy:443") << int(QNetworkProxy::DefaultProxy) << "proxy" << 443
                           << QByteArray();
    QTest::newRow("no scheme") << QByteArray("proxy") << int(QNetworkProxy::DefaultProxy) << "" << 65535
                               << QByteArray();
    QTest::newRow("empty") << QByteArray() << int(QNetworkProxy::DefaultProxy) << "" << 65535 << QByteArray();
}

void tst_QRestClient::proxy()
{
    QFETCH(QByteArray, url);
    QFETCH(int, type);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QByteArray, readBack);

    QRestClient client("");
    client.setProxyUrl("http://earlier:1"); // every call replaces the proxy whole
    client.setProxyUrl(url);
    const QNetworkProxy proxy = managerOf(client)->proxy();
    QCOMPARE(int(proxy.type()), type);
    QCOMPARE(proxy.hostName(), host);
    QCOMPARE(int(proxy.port()), port);
    QVERIFY(proxy.user().isEmpty() && proxy.password().isEmpty());
    QCOMPARE(client.proxyUrl(), readBack);
    QCOMPARE(client.proxyUrl().isNull(), readBack.isNull());
}

void tst_QRestClient::proxyInterceptor()
{
    QRestClient client("");
    Proxy::destroyed = 0;
    QPointer<Proxy> proxy = new Proxy("http://proxy.example:3128");
    client.addInterceptor(proxy);
    QVERIFY(proxy.isNull());
    QCOMPARE(Proxy::destroyed, 1);
    QCOMPARE(client.interceptors(), QList<QRestInterceptor *>{&client});
    QCOMPARE(client.proxyUrl(), QByteArray("http://proxy.example:3128"));
}

void tst_QRestClient::hostInterceptor_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QUrl>("expected");

    QTest::newRow("mapped") << QUrl("https://user@api.example.com:8443/v1/items?q=1#top")
                            << QUrl("https://user@staging.example.com:8443/v1/items?q=1#top");
    QTest::newRow("kept") << QUrl("http://other.example.com/v1/%7Bid%7D?q=a%20b")
                          << QUrl("http://other.example.com/v1/%7Bid%7D?q=a%20b");
}

void tst_QRestClient::hostInterceptor()
{
    QFETCH(QUrl, url);
    QFETCH(QUrl, expected);

    QList<QByteArray> trace;
    Recorder end("end", &trace, true);
    Staging staging;
    staging.setNext(&end);
    QNetworkRequest request(url);
    static_cast<QRestInterceptor &>(staging).intercept(request);
    QCOMPARE(trace, QList<QByteArray>{"end"});
    QCOMPARE(end.seen.url().toEncoded(), expected.toEncoded());
}

void tst_QRestClient::logInterceptorMarksRequest()
{
    QList<QByteArray> trace;
    Recorder end("end", &trace, true);
    QScopedPointer<QRestLogInterceptor> log(QRestLogInterceptor::create({}));
    QVERIFY(!log->parent());
    log->setNext(&end);
    QNetworkRequest request;
    static_cast<QRestInterceptor *>(log.data())->intercept(request);
    QCOMPARE(end.seen.attribute(AttributeLogInterceptor).value<QRestLogInterceptor *>(), log.data());
}

void tst_QRestClient::ownership()
{
    QList<QByteArray> trace;
    auto *client = new QRestClient("");
    QPointer<QNetworkAccessManager> manager = managerOf(*client);
    QPointer<Recorder> kept = new Recorder("kept", &trace);
    QPointer<Recorder> removed = new Recorder("removed", &trace);
    client->addInterceptor(kept);
    client->addInterceptor(removed);
    client->removeInterceptor(removed);

    delete client;
    QVERIFY(manager.isNull());
    QVERIFY(kept.isNull());
    QVERIFY(!removed.isNull());
    delete removed;
}

void tst_QRestClient::networkCall_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("requestLine");
    QTest::addColumn<bool>("bodySent");

    QTest::newRow("HEAD ignores the body") << int(QRestRequest::HEAD) << QByteArray("x") << 200
                                           << QByteArray("HEAD /p ") << false;
    QTest::newRow("GET ignores the body") << int(QRestRequest::GET) << QByteArray("x") << 200
                                          << QByteArray("GET /p ") << false;
    QTest::newRow("PUT") << int(QRestRequest::PUT) << QByteArray("payload") << 200 << QByteArray("PUT /p ") << true;
    QTest::newRow("POST") << int(QRestRequest::POST) << QByteArray("payload") << 200 << QByteArray("POST /p ")
                          << true;
    QTest::newRow("DELETE without body") << int(QRestRequest::DELETE) << QByteArray() << 200
                                         << QByteArray("DELETE /p ") << false;
    QTest::newRow("DELETE with body") << int(QRestRequest::DELETE) << QByteArray("payload") << 200
                                      << QByteArray("DELETE /p ") << true;
    QTest::newRow("PATCH") << int(QRestRequest::PATCH) << QByteArray("payload") << 200 << QByteArray("PATCH /p ")
                           << true;
    QTest::newRow("error reply") << int(QRestRequest::GET) << QByteArray() << 404 << QByteArray("GET /p ") << false;
}

void tst_QRestClient::networkCall()
{
    QFETCH(int, method);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QByteArray, requestLine);
    QFETCH(bool, bodySent);

    HttpServer server(status, "answer");
    QVERIFY(server.isListening());
    QRestClient client("");
    QSignalSpy errors(&client, &QRestClient::onErrorReply);
    QNetworkRequest request(QUrl(QString::fromLatin1(server.url("/p"))));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain"));
    request.setAttribute(AttributeMethod, method);
    request.setAttribute(AttributeBody, body);

    auto promise = static_cast<QRestInterceptor &>(client).intercept(request);
    QTRY_VERIFY_WITH_TIMEOUT(!promise.isPending(), 10000);
    QVERIFY(promise.isFulfilled());
    QNetworkReply *reply = nullptr;
    promise.then([&reply](QNetworkReply *value) { reply = value; }).wait();
    QVERIFY(reply);
    QScopedPointer<QNetworkReply> owned(reply);
    QVERIFY(reply->isFinished());

    QCOMPARE(server.received.size(), 1);
    QVERIFY2(server.received.first().startsWith(requestLine), server.received.first().constData());
    const bool carried = !body.isEmpty() && server.received.first().endsWith("\r\n\r\n" + body);
    QCOMPARE(carried, bodySent);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    QCOMPARE(errors.size(), status == 200 ? 0 : 1);
    if (status != 200) {
        QCOMPARE(errors.first().first().value<QNetworkReply *>(), reply);
        QCOMPARE(reply->error(), QNetworkReply::ContentNotFoundError);
    } else if (method != QRestRequest::HEAD) {
        QCOMPARE(reply->readAll(), QByteArray("answer"));
    }
}

void tst_QRestClient::multipartLivesWithItsReply()
{
    HttpServer server;
    QRestClient client("");
    QPointer<QHttpMultiPart> multiPart;
    QNetworkRequest network;
    {
        QRestRequest request(QRestRequest::POST, server.url("/upload").constData());
        request.setBody(QByteArray("a"), {{"Content-Disposition", "form-data; name=\"a\""}}, QByteArray("A"));
        multiPart = request.body().value<QHttpMultiPart *>();
        request.toRequest(client, network);
        network.setAttribute(AttributeMethod, int(request.method()));
        network.setAttribute(AttributeBody, request.body());
    }
    // The description is gone; the network request, then the reply's copy of it, keep the body.
    QVERIFY(!multiPart.isNull());
    auto promise = static_cast<QRestInterceptor &>(client).intercept(network);
    network = QNetworkRequest();
    QVERIFY(!multiPart.isNull());
    QTRY_VERIFY_WITH_TIMEOUT(!promise.isPending(), 10000);
    QNetworkReply *reply = nullptr;
    promise.then([&reply](QNetworkReply *value) { reply = value; }).wait();
    QVERIFY(reply);
    QVERIFY(!multiPart->parent());
    QVERIFY(server.received.first().contains("form-data; name=\"a\"\r\n\r\nA"));
    delete reply;
    QVERIFY(multiPart.isNull());
}

void tst_QRestClient::sendByMethod_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("device");
    QTest::addColumn<QByteArray>("requestLine");
    QTest::addColumn<bool>("bodySent");

    QTest::newRow("HEAD ignores its body") << int(QRestRequest::HEAD) << QByteArray("ignored") << false << QByteArray("HEAD ") << false;
    QTest::newRow("GET ignores its body") << int(QRestRequest::GET) << QByteArray("ignored") << false << QByteArray("GET ") << false;
    QTest::newRow("GET ignores a device body") << int(QRestRequest::GET) << QByteArray("ignored") << true << QByteArray("GET ") << false;
    QTest::newRow("DELETE plain") << int(QRestRequest::DELETE) << QByteArray() << false << QByteArray("DELETE ") << false;
    QTest::newRow("DELETE custom") << int(QRestRequest::DELETE) << QByteArray("gone") << false << QByteArray("DELETE ") << true;
    QTest::newRow("PATCH bytes") << int(QRestRequest::PATCH) << QByteArray("patch") << false << QByteArray("PATCH ") << true;
    QTest::newRow("PATCH device") << int(QRestRequest::PATCH) << QByteArray("patch") << true << QByteArray("PATCH ") << true;
    QTest::newRow("PUT device") << int(QRestRequest::PUT) << QByteArray("put") << true << QByteArray("PUT ") << true;
    QTest::newRow("POST bytes") << int(QRestRequest::POST) << QByteArray("post") << false << QByteArray("POST ") << true;
}

void tst_QRestClient::sendByMethod()
{
    QFETCH(int, method);
    QFETCH(QByteArray, body);
    QFETCH(bool, device);
    QFETCH(QByteArray, requestLine);
    QFETCH(bool, bodySent);

    HttpServer server(200, "answer");
    QRestClient client("");
    QRestRequest request(QRestRequest::Method(method), server.url("/m").constData());
    request.setHeader("Content-Type", "text/plain");
    QBuffer buffer(&body);
    buffer.open(QIODevice::ReadOnly);
    if (device)
        request.setBody(&buffer);
    else if (!body.isNull())
        request.setBody(body);

    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.settled);
    QVERIFY(outcome.fulfilled);
    QCOMPARE(outcome.body, method == QRestRequest::HEAD ? QByteArray() : QByteArray("answer"));
    QCOMPARE(server.received.size(), 1);
    const QByteArray &wire = server.received.first();
    QVERIFY2(wire.startsWith(requestLine + "/m HTTP/1.1"), wire.constData());
    QCOMPARE(wire.endsWith("\r\n\r\n" + body) && !body.isEmpty(), bodySent);
    if (!bodySent)
        QVERIFY2(!wire.toLower().contains("content-length: " + QByteArray::number(body.size())) || body.isEmpty(), wire.constData());
}

void tst_QRestClient::unsupportedMethod_data()
{
    QTest::addColumn<int>("method");
    QTest::newRow("6") << 6;
    QTest::newRow("-1") << -1;
}

void tst_QRestClient::unsupportedMethod()
{
    QFETCH(int, method);
    HttpServer server;
    QRestClient client("");
    client.addInterceptor(new MethodSetter(method));
    QRestRequest request(QRestRequest::GET, server.url("/m").constData());
    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.settled);
    QVERIFY(!outcome.fulfilled);
    QCOMPARE(outcome.code, int(QNetworkReply::ProtocolInvalidOperationError));
    QCOMPARE(outcome.message, "Unsupported request method: " + QByteArray::number(method));
    QTest::qWait(50);
    QVERIFY(server.received.isEmpty());
}

void tst_QRestClient::rangeHeader_data()
{
    QTest::addColumn<QVariant>("offset");
    QTest::addColumn<QByteArray>("range");
    QTest::newRow("absent") << QVariant() << QByteArray();
    QTest::newRow("0") << QVariant(0) << QByteArray();
    QTest::newRow("negative") << QVariant(-5) << QByteArray();
    QTest::newRow("1000") << QVariant(1000) << QByteArray("bytes=1000-");
    QTest::newRow("3 GiB") << QVariant(qlonglong(3) << 30) << QByteArray("bytes=3221225472-");
    QTest::newRow("beyond 4 GiB") << QVariant(qlonglong(5) << 32) << QByteArray("bytes=21474836480-");
}

void tst_QRestClient::rangeHeader()
{
    QFETCH(QVariant, offset);
    QFETCH(QByteArray, range);
    HttpServer server(200, "whole");
    QRestClient client("");
    QRestRequest request(QRestRequest::GET, server.url("/r").constData());
    if (offset.isValid())
        request.setAttribute(QRestRequest::ResumeOffset, offset);
    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.fulfilled);
    QCOMPARE(server.received.size(), 1);
    const QByteArray wire = server.received.first().toLower();
    if (range.isEmpty())
        QVERIFY2(!wire.contains("range:"), wire.constData());
    else
        QVERIFY2(wire.contains("\r\nrange: " + range + "\r\n"), wire.constData());
}

void tst_QRestClient::resumeFromHttpbin()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("part")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(alphabet(100));
    file.close();

    QRestClient client("");
    QRestRequest request(QRestRequest::GET, httpbin.url("/range/1024").toEncoded().constData());
    request.setResponseBody(&file, true);
    QCOMPARE(request.attributes().value(QRestRequest::ResumeOffset).toLongLong(), 100);
    const Outcome outcome = settle(client.request(request));
    QVERIFY2(outcome.fulfilled, outcome.message.constData());
    QCOMPARE(outcome.body, QByteArray());
    QVERIFY(!file.isOpen());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), alphabet(1024));
}

void tst_QRestClient::resumeAnsweredWhole_data()
{
    QTest::addColumn<bool>("file");
    QTest::newRow("file starts over") << true;
    QTest::newRow("buffer is refused") << false;
}

void tst_QRestClient::resumeAnsweredWhole()
{
    QFETCH(bool, file);
    const QByteArray whole = alphabet(300);
    HttpServer server(200, whole);
    QRestClient client("");
    QRestRequest request(QRestRequest::GET, server.url("/whole").constData());

    QTemporaryDir dir;
    QFile target(dir.filePath(QStringLiteral("part")));
    QByteArray held = "0123456789";
    QBuffer buffer(&held);
    if (file) {
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write(held);
        target.close();
        request.setResponseBody(&target, true);
    } else {
        request.setResponseBody(&buffer, true);
    }
    QCOMPARE(request.attributes().value(QRestRequest::ResumeOffset).toLongLong(), 10);

    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.settled);
    QVERIFY(server.received.first().contains("Range: bytes=10-"));
    if (file) {
        QVERIFY2(outcome.fulfilled, outcome.message.constData());
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), whole);
    } else {
        QVERIFY(!outcome.fulfilled);
        QCOMPARE(outcome.code, int(QNetworkReply::UnknownContentError));
        QVERIFY2(outcome.message.contains("whole resource"), outcome.message.constData());
        QCOMPARE(held, QByteArray("0123456789"));
    }
}

void tst_QRestClient::resumeWithWrongContentRange()
{
    RawServer server("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-9/20\r\nContent-Length: 10\r\n"
                     "Connection: close\r\n\r\nabcdefghij");
    QTemporaryDir dir;
    QFile target(dir.filePath(QStringLiteral("part")));
    QVERIFY(target.open(QIODevice::WriteOnly));
    target.write("12345");
    target.close();

    QRestClient client("");
    QRestRequest request(QRestRequest::GET, server.url("/part").constData());
    request.setResponseBody(&target, true);
    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.settled);
    QVERIFY(!outcome.fulfilled);
    QCOMPARE(outcome.code, int(QNetworkReply::UnknownContentError));
    QVERIFY2(outcome.message.contains("bytes 0-9/20"), outcome.message.constData());
    QVERIFY(target.open(QIODevice::ReadOnly));
    QCOMPARE(target.readAll(), QByteArray("12345"));
}

void tst_QRestClient::resumeAnsweredWithError()
{
    HttpServer server(416, "no such range");
    QTemporaryDir dir;
    QFile target(dir.filePath(QStringLiteral("part")));
    QVERIFY(target.open(QIODevice::WriteOnly));
    target.write("12345");
    target.close();

    QRestClient client("");
    QRestRequest request(QRestRequest::GET, server.url("/part").constData());
    request.setResponseBody(&target, true);
    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.settled);
    QVERIFY(!outcome.fulfilled);
    QVERIFY(outcome.code > 0);
    QVERIFY(!target.isOpen());
    QVERIFY(target.open(QIODevice::ReadOnly));
    QCOMPARE(target.readAll(), QByteArray("12345"));
}

void tst_QRestClient::clientDestroyedWhileRunning()
{
    auto *client = new QRestClient("");
    QRestStatHelper stat;
    stat.restartTimeout = true;
    QByteArray sink;
    QBuffer buffer(&sink);
    QRestRequest request(QRestRequest::GET, httpbin.url("/delay/2").toEncoded().constData());
    request.setAttribute(QRestRequest::Timeout, 1000);
    request.setAttribute(QRestRequest::StatHelper, QVariant::fromValue(&stat));
    request.setResponseBody(&buffer, false);
    client->addInterceptor(QRestLogInterceptor::create([](QtMsgType, const QString &) {}));
    auto promise = client->request(request);
    QTest::qWait(100);
    delete client;
    // Nothing of the client is left to finish it: the promise stays pending, nothing fires.
    QTest::qWait(1500);
    QVERIFY(promise.isPending());
    QVERIFY(stat.timer.isNull());
}

void tst_QRestClient::timeout_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QVariant>("timeout");
    QTest::addColumn<int>("code");

    QTest::newRow("elapses") << QByteArray("/delay/3") << QVariant(300) << int(QNetworkReply::ProxyTimeoutError);
    QTest::newRow("finished before") << QByteArray("/get") << QVariant(5000) << 0;
    QTest::newRow("0 creates no timer") << QByteArray("/delay/1") << QVariant(0) << 0;
    QTest::newRow("negative creates no timer") << QByteArray("/delay/1") << QVariant(-1) << 0;
}

void tst_QRestClient::timeout()
{
    QFETCH(QByteArray, path);
    QFETCH(QVariant, timeout);
    QFETCH(int, code);

    QRestClient client("");
    int finishedSignals = 0;
    connect(managerOf(client), &QNetworkAccessManager::finished, this, [&finishedSignals] { ++finishedSignals; });
    QRestRequest request(QRestRequest::GET, httpbin.url(QString::fromLatin1(path)).toEncoded().constData());
    request.setAttribute(QRestRequest::Timeout, timeout);
    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.settled);
    if (code == 0) {
        QVERIFY2(outcome.fulfilled, outcome.message.constData());
        QVERIFY(!outcome.body.isEmpty());
    } else {
        QVERIFY(!outcome.fulfilled);
        QCOMPARE(outcome.code, code);
        QCOMPARE(outcome.message, QByteArray("The request is timeout."));
    }
    QCOMPARE(finishedSignals, 1);
}

void tst_QRestClient::progressRestartsTimeout_data()
{
    QTest::addColumn<bool>("restart");
    QTest::addColumn<bool>("fulfilled");
    QTest::newRow("progress restarts it") << true << true;
    QTest::newRow("progress leaves it") << false << false;
}

void tst_QRestClient::progressRestartsTimeout()
{
    QFETCH(bool, restart);
    QFETCH(bool, fulfilled);

    // Five bytes over two seconds: each gap is far shorter than the time-out, the whole far longer.
    QRestClient client("");
    QRestStatHelper stat;
    stat.restartTimeout = restart;
    int changes = 0;
    connect(&stat, &QRestStatHelper::changed, this, [&changes] { ++changes; });
    QRestRequest request(QRestRequest::GET,
                         httpbin.url("/drip?duration=2&numbytes=5&delay=0&code=200").toEncoded().constData());
    request.setAttribute(QRestRequest::Timeout, 1200);
    request.setAttribute(QRestRequest::StatHelper, QVariant::fromValue(&stat));
    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.settled);
    QCOMPARE(outcome.fulfilled, fulfilled);
    QVERIFY(changes > 0);
    if (fulfilled) {
        QCOMPARE(outcome.body, QByteArray(5, '*'));
        QCOMPARE(stat.downloadReceived, 5);
    } else {
        QCOMPARE(outcome.code, int(QNetworkReply::ProxyTimeoutError));
    }
}

void tst_QRestClient::statHelperReusedAcrossRequests()
{
    QRestClient client("");
    QRestStatHelper stat;
    stat.restartTimeout = true;

    QRestRequest first(QRestRequest::GET, httpbin.url("/bytes/64").toEncoded().constData());
    first.setAttribute(QRestRequest::Timeout, 5000);
    first.setAttribute(QRestRequest::StatHelper, QVariant::fromValue(&stat));
    QVERIFY(settle(client.request(first)).fulfilled);
    QTRY_VERIFY(stat.timer.isNull()); // the timer died with its reply
    QCOMPARE(stat.downloadReceived, 64);

    // A second request without a time-out: its progress touches no timer at all.
    QRestRequest second(QRestRequest::GET, httpbin.url("/bytes/32").toEncoded().constData());
    second.setAttribute(QRestRequest::StatHelper, QVariant::fromValue(&stat));
    QVERIFY(settle(client.request(second)).fulfilled);
    QCOMPARE(stat.downloadReceived, 32);
    QVERIFY(stat.timer.isNull());

    // A record whose timer belongs to a running request is not restarted by another's progress.
    QRestRequest slow(QRestRequest::GET, httpbin.url("/delay/1").toEncoded().constData());
    slow.setAttribute(QRestRequest::Timeout, 300);
    slow.setAttribute(QRestRequest::StatHelper, QVariant::fromValue(&stat));
    auto slowPromise = client.request(slow);
    QVERIFY(stat.timer);
    stat.restartTimeout = false;
    QRestRequest fast(QRestRequest::GET, httpbin.url("/drip?duration=1&numbytes=4&delay=0").toEncoded().constData());
    fast.setAttribute(QRestRequest::StatHelper, QVariant::fromValue(&stat));
    auto fastPromise = client.request(fast);
    const Outcome slowOutcome = settle(slowPromise);
    QCOMPARE(slowOutcome.code, int(QNetworkReply::ProxyTimeoutError));
    QVERIFY(settle(fastPromise).fulfilled);
}

void tst_QRestClient::responseDevice()
{
    QRestClient client("");
    QByteArray sink;
    QBuffer buffer(&sink);
    QRestRequest request(QRestRequest::GET, httpbin.url("/range/5000").toEncoded().constData());
    request.setResponseBody(&buffer, false);
    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.fulfilled);
    QCOMPARE(outcome.body, QByteArray());
    QVERIFY(!buffer.isOpen());
    QCOMPARE(sink, alphabet(5000));
}

void tst_QRestClient::responseDeviceCannotOpen()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("missing/dir/file")));
    QRestClient client("");
    QRestRequest request(QRestRequest::GET, httpbin.url("/get").toEncoded().constData());
    request.setResponseBody(&file, false);
    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.settled);
    QVERIFY(!outcome.fulfilled);
    QCOMPARE(outcome.code, int(QNetworkReply::UnknownContentError));
    QVERIFY(!outcome.message.isEmpty());
    QCOMPARE(QString::fromUtf8(outcome.message), file.errorString());
}

void tst_QRestClient::responseDeviceStopsAccepting_data()
{
    QTest::addColumn<bool>("endless");
    QTest::newRow("large body") << false;
    QTest::newRow("endless body") << true;
}

void tst_QRestClient::responseDeviceStopsAccepting()
{
    QFETCH(bool, endless);
    QRestClient client("");
    LimitedDevice device(1000);
    QScopedPointer<RawServer> server;
    QUrl url = httpbin.url("/bytes/60000");
    if (endless) {
        server.reset(new RawServer("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", RawServer::Endless));
        url = QUrl(QString::fromLatin1(server->url("/endless")));
    }
    QRestRequest request(QRestRequest::GET, url.toEncoded().constData());
    request.setResponseBody(&device, false);
    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.settled);
    QVERIFY(!outcome.fulfilled);
    QCOMPARE(outcome.code, int(QNetworkReply::UnknownContentError));
    QCOMPARE(outcome.message, QByteArray("device full"));
    QCOMPARE(device.data.size(), 1000);
    QVERIFY(!device.isOpen());
}

void tst_QRestClient::contextDestroyed()
{
    QRestClient client("");
    auto *context = new QObject;
    QRestRequest request(QRestRequest::GET, httpbin.url("/delay/5").toEncoded().constData());
    request.setAttribute(QRestRequest::Context, QVariant::fromValue(context));
    auto promise = client.request(request);
    QTimer::singleShot(100, context, [context] { delete context; });
    const Outcome outcome = settle(promise, 4000);
    QVERIFY(outcome.settled);
    QVERIFY(!outcome.fulfilled);
    QCOMPARE(outcome.code, int(QNetworkReply::OperationCanceledError));
}

void tst_QRestClient::callChainReused()
{
    HttpServer server(200, "ok");
    QList<QByteArray> trace;
    QRestClient client("");
    auto *own = new Recorder("own", &trace);
    client.addInterceptor(own);

    Recorder first("first", &trace);
    Recorder second("second", &trace);
    first.setNext(&second);

    const auto send = [&] {
        trace.clear();
        QRestRequest request(QRestRequest::GET, server.url("/c").constData());
        request.setAttribute(QRestRequest::Interceptor, QVariant::fromValue(&first));
        return settle(client.request(request)).fulfilled;
    };
    QVERIFY(send());
    QCOMPARE(trace, (QList<QByteArray>{"first", "second", "own"}));
    QCOMPARE(client.interceptors(), (QList<QRestInterceptor *>{&client, own}));

    auto *added = new Recorder("added", &trace);
    client.addInterceptor(added);
    QVERIFY(send());
    QCOMPARE(trace, (QList<QByteArray>{"first", "second", "added", "own"}));

    // The head the last request linked to has left the chain: the link is replaced, not followed.
    client.removeInterceptor(added);
    QVERIFY(send());
    QCOMPARE(trace, (QList<QByteArray>{"first", "second", "own"}));
    QCOMPARE(client.interceptors(), (QList<QRestInterceptor *>{&client, own}));
    QCOMPARE(server.received.size(), 3);
    delete added;

    // The client's own interceptor named as a per-call chain is passed once, not looped.
    trace.clear();
    QRestRequest request(QRestRequest::GET, server.url("/c").constData());
    request.setAttribute(QRestRequest::Interceptor, QVariant::fromValue(static_cast<QRestInterceptor *>(own)));
    QVERIFY(settle(client.request(request)).fulfilled);
    QCOMPARE(trace, (QList<QByteArray>{"own"}));
    QCOMPARE(own->next(), &client);
}

void tst_QRestClient::errorReplyBeforeRejection()
{
    QRestClient client("");
    QList<QByteArray> events;
    connect(&client, &QRestClient::onErrorReply, this, [&events](QNetworkReply *reply) {
        events.append("signal " + QByteArray::number(reply->error()));
    });
    QRestRequest request(QRestRequest::GET, httpbin.url("/status/404").toEncoded().constData());
    auto promise = client.request(request).fail([&events](const QRestException &error) {
        events.append("rejected " + QByteArray::number(error.code()));
        return QByteArray();
    });
    QVERIFY(settle(promise).settled);
    QCOMPARE(events, (QList<QByteArray>{"signal 203", "rejected 203"}));
}

void tst_QRestClient::multipartSentTwice()
{
    HttpServer server(200, "ok");
    QRestClient client("");
    QRestRequest request(QRestRequest::POST, server.url("/upload").constData());
    request.setBody(QByteArray("a"), {{"Content-Disposition", "form-data; name=\"a\""}}, QByteArray("first part"));
    QPointer<QHttpMultiPart> multiPart = request.body().value<QHttpMultiPart *>();

    const Outcome first = settle(client.request(request));
    QVERIFY2(first.fulfilled, first.message.constData());
    QCOMPARE(server.received.size(), 1);
    QVERIFY2(server.received.last().contains("form-data; name=\"a\"\r\n\r\nfirst part\r\n"),
             server.received.last().constData());
    // The first reply is gone; the body lives on with the description.
    QTest::qWait(20);
    QVERIFY(multiPart);

    // Qt cannot read the body a second time: refused, not sent empty.
    const Outcome second = settle(client.request(request));
    QVERIFY(second.settled);
    QVERIFY(!second.fulfilled);
    QCOMPARE(second.code, int(QNetworkReply::ContentReSendError));
    QCOMPARE(second.message, QByteArray("The multipart body was sent already and cannot be sent again."));
    QTest::qWait(20);
    QCOMPARE(server.received.size(), 1);

    request = QRestRequest(QRestRequest::GET, "/");
    QVERIFY(multiPart.isNull());
}

void tst_QRestClient::badResponses_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<int>("ending");

    QTest::newRow("malformed status line") << QByteArray("HTP/9 what\r\n\r\n") << int(RawServer::Close);
    QTest::newRow("truncated headers") << QByteArray("HTTP/1.1 200 OK\r\nContent-Le") << int(RawServer::Close);
    QTest::newRow("truncated body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort") << int(RawServer::Close);
    QTest::newRow("reset mid-body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort") << int(RawServer::Reset);
    QTest::newRow("chunked body cut short") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc") << int(RawServer::Close);
}

void tst_QRestClient::badResponses()
{
    QFETCH(QByteArray, response);
    QFETCH(int, ending);
    RawServer server(response, RawServer::Ending(ending));
    QRestClient client("");
    QByteArray sink;
    QBuffer buffer(&sink);
    QRestRequest request(QRestRequest::GET, server.url("/bad").constData());
    request.setResponseBody(&buffer, false);
    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.settled);
    QVERIFY(!outcome.fulfilled);
    QVERIFY(outcome.code > 0);
    QVERIFY(!outcome.message.isEmpty());
    QVERIFY(!buffer.isOpen());
}

QTEST_GUILESS_MAIN(tst_QRestClient)
#include "tst_qrestclient.moc"
