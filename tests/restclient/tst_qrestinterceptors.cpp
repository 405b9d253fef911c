// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "faultserver_p.h"
#include "interceptortestutil_p.h"
#include "outcome_p.h"

#include <qrestarguments.h>
#include <qrestclient.h>
#include <qresthostinterceptor.h>
#include <qrestmockinterceptor.h>
#include <qrestproxyinterceptor.h>
#include <qresttimeoutinterceptor.h>

#include <QtCore/qbuffer.h>
#include <QtCore/qdir.h>
#include <QtCore/qpointer.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest>

namespace {

// The answer for a Script at the end of a chain: a promise already resolved with null. A null
// reply in a test therefore means that the request was passed on, and no network is needed.
QtPromise::QPromise<QNetworkReply *> noReply(QNetworkRequest &)
{
    return QtPromise::QPromise<QNetworkReply *>::resolve(nullptr);
}

// Sends hosts under .invalid to the local machine and leaves others as they are, while noting each
// host it is asked about.
class LocalHosts : public QRestHostInterceptor
{
public:
    QStringList asked;

protected:
    QString mapHost(const QString &host) override
    {
        asked.append(host);
        return host.endsWith(QLatin1String(".invalid")) ? QStringLiteral("127.0.0.1") : host;
    }
};

// Sets the proxy address at construction, so a one-line addInterceptor() call can configure it.
class Proxy : public QRestProxyInterceptor
{
public:
    explicit Proxy(const QByteArray &url) { setUrl(url); }
};

// Open descriptors of the process, where the system lists them; -1 elsewhere.
int openFileCount()
{
#ifdef Q_OS_LINUX
    // QDir::System is needed because many descriptors link to sockets or pipes, which QDir
    // otherwise leaves out. Listing the folder can itself open a descriptor, but that counts
    // equally in each call, so compare differences, not totals.
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
#else
    return -1;
#endif
}

} // namespace

class tst_QRestInterceptors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void timeoutDefaults();
    void timeoutSetsWhatIsMissing_data();
    void timeoutSetsWhatIsMissing();
    void timeoutOnTheNetwork_data();
    void timeoutOnTheNetwork();

    void hostMapping_data();
    void hostMapping();
    void hostMappingReachesTheServer();

    void proxyLeavesNothingBehind();
    void proxyIsUsed();
    void proxyPassesRequestsOn();

    void mockFiles_data();
    void mockFiles();
    void mockPath_data();
    void mockPath();
    void mockReply();
    void mockEmptyPath();
    void mockInFrontOfTheClient();
    void mockNewInstance();
    void mockThroughRequest();

private:
    FaultServer server;
    // Holds the mock files and is the working directory while the tests run, since the mock
    // interceptor looks for "restful" relative to it.
    QTemporaryDir root;
    QString previousDirectory;
};

void tst_QRestInterceptors::initTestCase()
{
    QVERIFY(server.isListening());
    QVERIFY(root.isValid());
    // Must be read before setCurrent(), as cleanupTestCase() goes back to it.
    previousDirectory = QDir::currentPath();
    QVERIFY(QDir::setCurrent(root.path()));
    QVERIFY(QDir().mkpath(QStringLiteral("restful/users")));
    // The file closes when the lambda returns, which flushes it before a test reads it. A short
    // write counts as a failure.
    const auto write = [](const QString &name, const QByteArray &bytes) {
        QFile file(name);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    QVERIFY(write(QStringLiteral("restful/users/7"), "{\"id\":7}"));
    QVERIFY(write(QStringLiteral("restful/users/a b"), "spaced"));
    QVERIFY(write(QStringLiteral("restful/items"), "from the file"));
    // What a path that climbs out of restful would find.
    QVERIFY(write(QStringLiteral("secret"), "outside"));
    // Would be found if the path "secret", which has no leading slash, were simply appended to
    // "restful". The "beside" row of mockFiles covers this.
    QVERIFY(write(QStringLiteral("restfulsecret"), "beside"));
}

void tst_QRestInterceptors::cleanupTestCase()
{
    // Leaves the temporary folder before the member root removes it.
    QDir::setCurrent(previousDirectory);
}

void tst_QRestInterceptors::timeoutDefaults()
{
    QRestTimeoutInterceptor timeout;
    QCOMPARE(timeout.timeout(), 10000);
    QCOMPARE(timeout.metaObject()->className(), "QRestTimeoutInterceptor");
    // QObject::setProperty() returns true only for a declared property, so this also shows that
    // "timeout" isn't merely a dynamic one.
    QVERIFY(timeout.setProperty("timeout", 250));
    QCOMPARE(timeout.timeout(), 250);
}

// An invalid QVariant stands for a missing attribute, both in what the request brings and in what
// is expected. That keeps "no value" apart from an explicit 0.
void tst_QRestInterceptors::timeoutSetsWhatIsMissing_data()
{
    QTest::addColumn<int>("property");
    QTest::addColumn<QVariant>("own");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("default") << 10000 << QVariant() << QVariant(10000);
    QTest::newRow("own wins") << 10000 << QVariant(5000) << QVariant(5000);
    // A 0 on the request is a value like any other: it's kept and not replaced by the default of
    // 10000.
    QTest::newRow("own 0 means none") << 10000 << QVariant(0) << QVariant(0);
    QTest::newRow("property 250") << 250 << QVariant() << QVariant(250);
    // A property of 0 turns the interceptor off, so the attribute stays missing instead of being
    // set to 0.
    QTest::newRow("property 0 sets nothing") << 0 << QVariant() << QVariant();
    QTest::newRow("property 0, own kept") << 0 << QVariant(700) << QVariant(700);
}

void tst_QRestInterceptors::timeoutSetsWhatIsMissing()
{
    QFETCH(int, property);
    QFETCH(QVariant, own);
    QFETCH(QVariant, expected);

    // Stands in for the rest of the chain and records each request it gets, so the attribute can
    // be read as the next interceptor sees it.
    Script end(noReply);
    QRestTimeoutInterceptor timeout;
    timeout.setNext(&end);
    timeout.setTimeout(property);
    QNetworkRequest request = chainRequest(QUrl("http://127.0.0.1:9/x"));
    if (own.isValid())
        request.setAttribute(restAttribute(QRestRequest::Timeout), own);
    send(&timeout, request);
    // Checked straight after send() without running the event loop, so the interceptor has to pass
    // the request on synchronously.
    QCOMPARE(end.seen.size(), 1);
    const QVariant set = end.seen[0].attribute(restAttribute(QRestRequest::Timeout));
    QCOMPARE(set.isValid(), expected.isValid());
    if (expected.isValid()) {
        // The default must be stored as an int, whatever a conversion from another type would
        // give.
        QCOMPARE(set.typeId(), QMetaType::Int);
        QCOMPARE(set.toInt(), expected.toInt());
    }
}

// A body that takes 1.2 s to arrive, against a default time-out of 150 ms.
void tst_QRestInterceptors::timeoutOnTheNetwork_data()
{
    QTest::addColumn<QVariant>("own");
    QTest::addColumn<int>("error");

    // A time-out shows up as ProxyTimeoutError, which callers can tell from an ordinary
    // cancellation.
    QTest::newRow("default ends it") << QVariant() << int(QNetworkReply::ProxyTimeoutError);
    QTest::newRow("own 0: no time-out") << QVariant(0) << int(QNetworkReply::NoError);
    QTest::newRow("own 5000 outlasts it") << QVariant(5000) << int(QNetworkReply::NoError);
}

void tst_QRestInterceptors::timeoutOnTheNetwork()
{
    QFETCH(QVariant, own);
    QFETCH(int, error);

    QRestClient client("");
    auto *timeout = new QRestTimeoutInterceptor;
    timeout->setTimeout(150);
    client.addInterceptor(timeout);
    QNetworkRequest request = chainRequest(server.url("/trickle/12/100"));
    if (own.isValid())
        request.setAttribute(restAttribute(QRestRequest::Timeout), own);
    // Sending starts at the interceptor, which hands the request on to the client behind it.
    const auto outcome = watch(send(timeout, request));
    QTRY_VERIFY_WITH_TIMEOUT(outcome->settled, 10000);
    // A request that times out still resolves with a reply here, so the error is read from the
    // reply and not from a rejection.
    QCOMPARE(int(outcome->reply->error()), error);
    if (error == QNetworkReply::NoError)
        QCOMPARE(outcome->reply->readAll(), FaultServer::body(12));
    outcome->reply->deleteLater();
}

void tst_QRestInterceptors::hostMapping_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QUrl>("expected");

    // Only the host may change. The user, the port 8443, the escaped braces, the query and the
    // fragment must all survive.
    QTest::newRow("mapped") << QUrl("http://user@api.invalid:8443/v1/%7Bid%7D?q=a%20b#top")
                            << QUrl("http://user@127.0.0.1:8443/v1/%7Bid%7D?q=a%20b#top");
    // Even a host that maps to itself must not cause the URL to be decoded: %2F would become a new
    // segment and %41 the letter A.
    QTest::newRow("kept") << QUrl("http://other.example/v1/a%2Fb?q=%41") << QUrl("http://other.example/v1/a%2Fb?q=%41");
}

void tst_QRestInterceptors::hostMapping()
{
    QFETCH(QUrl, url);
    QFETCH(QUrl, expected);

    Script end(noReply);
    LocalHosts hosts;
    hosts.setNext(&end);
    send(&hosts, chainRequest(url));
    // One question per request, with the bare host: "api.invalid" without the user or port.
    QCOMPARE(hosts.asked, QStringList{url.host(QUrl::FullyDecoded)});
    QCOMPARE(end.seen.size(), 1);
    // Comparing the encoded bytes shows differences in escaping exactly.
    QCOMPARE(end.seen[0].url().toEncoded(), expected.toEncoded());
}

void tst_QRestInterceptors::hostMappingReachesTheServer()
{
    QRestClient client("");
    auto *hosts = new LocalHosts;
    client.addInterceptor(hosts);
    QUrl url = server.url("/echo");
    // The .invalid domain is reserved and doesn't resolve, so the request can reach the server
    // only through the mapping. The port stays the server's own.
    url.setHost(QStringLiteral("service.invalid"));
    const int before = server.count("/echo");
    const auto outcome = watch(send(hosts, chainRequest(url)));
    QTRY_VERIFY_WITH_TIMEOUT(outcome->settled, 10000);
    QCOMPARE(outcome->reply->error(), QNetworkReply::NoError);
    QCOMPARE(server.count("/echo"), before + 1);
    // The Host header follows the mapped address, not the name the caller used.
    QCOMPARE(server.requests.last().header("host"), "127.0.0.1:" + QByteArray::number(server.serverPort()));
    outcome->reply->deleteLater();
}

void tst_QRestInterceptors::proxyLeavesNothingBehind()
{
    QRestClient client("");
    auto *first = new Script(noReply);
    client.addInterceptor(first);
    // The upper-case scheme is deliberate input: proxyUrl() is expected to return it in lower
    // case.
    QPointer<Proxy> proxy = new Proxy("HTTP://proxy.example:3128");
    client.addInterceptor(proxy);
    // The client takes the address and deletes the interceptor before addInterceptor() returns, so
    // a caller must not use the pointer afterwards.
    QVERIFY(proxy.isNull());
    auto *last = new Script(noReply);
    client.addInterceptor(last);

    // The list starts with the client itself, followed by the interceptors in the order they were
    // added.
    QCOMPARE(client.interceptors(), (QList<QRestInterceptor *>{&client, first, last}));
    // The chain runs the other way: the latest addition comes first and points to the one added
    // before it. The removed proxy leaves no gap between them.
    QCOMPARE(last->next(), first);
    // The client is the parent of the interceptors it keeps, so they are deleted along with it.
    QCOMPARE(client.findChildren<QRestInterceptor *>(Qt::FindDirectChildrenOnly),
             (QList<QRestInterceptor *>{first, last}));
    QCOMPARE(client.proxyUrl(), QByteArray("http://proxy.example:3128"));
}

// The fault server as the HTTP proxy: it receives the absolute URL, and no name is looked up.
void tst_QRestInterceptors::proxyIsUsed()
{
    QRestClient client("");
    client.addInterceptor(new Proxy(server.url("").toEncoded()));
    QCOMPARE(client.proxyUrl(), server.url("").toEncoded());
    const auto outcome = watch(send(&client, chainRequest(QUrl("http://upstream.invalid/through?x=1"))));
    QTRY_VERIFY_WITH_TIMEOUT(outcome->settled, 10000);
    // Guards the last() call below, which needs a non-empty list.
    QVERIFY(!server.requests.isEmpty());
    QCOMPARE(server.requests.last().target, QByteArray("http://upstream.invalid/through?x=1"));
    QCOMPARE(outcome->reply->error(), QNetworkReply::ContentNotFoundError);
    outcome->reply->deleteLater();
}

// Linked by hand without a client, the proxy interceptor is a plain pass-through: headers and
// request arrive unchanged at the next link.
void tst_QRestInterceptors::proxyPassesRequestsOn()
{
    Script end(noReply);
    Proxy proxy("http://proxy:1");
    proxy.setNext(&end);
    QNetworkRequest request = chainRequest(QUrl("http://127.0.0.1:9/x"));
    request.setRawHeader("X-Kept", "1");
    send(&proxy, request);
    QCOMPARE(end.seen.size(), 1);
    QCOMPARE(end.seen[0].rawHeader("X-Kept"), QByteArray("1"));
}

void tst_QRestInterceptors::mockFiles_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body"); // null: the request goes on down the chain

    QTest::newRow("present") << QByteArray("/users/7") << QByteArray("{\"id\":7}");
    // %37 is the digit 7, so the file name is compared after decoding.
    QTest::newRow("encoded name") << QByteArray("/users/%37") << QByteArray("{\"id\":7}");
    QTest::newRow("space") << QByteArray("/users/a%20b") << QByteArray("spaced");
    // Dots are fine as long as the cleaned path stays inside restful; this one becomes /users/7.
    QTest::newRow("dots inside") << QByteArray("/users/../users/./7") << QByteArray("{\"id\":7}");
    QTest::newRow("absent") << QByteArray("/users/8") << QByteArray();
    // restful/users exists, but a folder isn't a file to answer with, so the request goes on.
    QTest::newRow("a folder") << QByteArray("/users") << QByteArray();
    QTest::newRow("root") << QByteArray("/") << QByteArray();
    QTest::newRow("up and out") << QByteArray("/../secret") << QByteArray();
    QTest::newRow("encoded dots") << QByteArray("/%2e%2e/secret") << QByteArray();
    // Decoded, this reads /users/../../secret, which climbs one level above restful. The check
    // therefore has to run on the decoded path.
    QTest::newRow("encoded slashes") << QByteArray("/users/..%2F..%2Fsecret") << QByteArray();
    QTest::newRow("deep and out") << QByteArray("/users/../../secret") << QByteArray();
    QTest::newRow("beside") << QByteArray("secret") << QByteArray();
    // If the name were cut at the NUL, this would wrongly match the existing file 7.
    QTest::newRow("nul") << QByteArray("/users/7%00x") << QByteArray();
}

void tst_QRestInterceptors::mockFiles()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);

    Script end(noReply);
    QRestMockInterceptor mock;
    mock.setNext(&end);
    QUrl url = QUrl::fromEncoded("http://127.0.0.1:9");
    // TolerantMode keeps escapes such as %2F as they are. The default mode would treat the path as
    // decoded text and turn each % into %25.
    url.setPath(QString::fromUtf8(path), QUrl::TolerantMode);
    QNetworkRequest request = chainRequest(url);
    const auto outcome = watch(send(&mock, request));
    QTRY_VERIFY(outcome->settled);
    // Tests for null, not empty, because null is the mark for "not mocked".
    if (body.isNull()) {
        QCOMPARE(end.seen.size(), 1);
        QCOMPARE(outcome->reply, nullptr);
    } else {
        QCOMPARE(end.seen.size(), 0);
        QVERIFY(outcome->reply);
        QCOMPARE(outcome->reply->readAll(), body);
        delete outcome->reply;
    }
}

void tst_QRestInterceptors::mockPath_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("mocked");

    QTest::newRow("file") << QByteArray("/items") << true;
    QTest::newRow("file, path cleaned") << QByteArray("/other/../items") << true;
    // A trailing slash names a folder: no file answers it.
    QTest::newRow("trailing slash") << QByteArray("/items/") << false;
    QTest::newRow("root") << QByteArray("/") << false;
}

// Checks the mock through the client's request(), where a missing file leads to a real call to the
// server and its 404, rather than to a scripted end of the chain.
void tst_QRestInterceptors::mockPath()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, mocked);

    QRestClient client(server.url("").toEncoded().constData());
    client.addInterceptor(new QRestMockInterceptor);
    const int before = int(server.requests.size());
    QRestRequest request(QRestRequest::GET, path.constData());
    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.settled);
    if (mocked) {
        QVERIFY(outcome.fulfilled);
        QCOMPARE(outcome.body, QByteArray("from the file"));
        QCOMPARE(int(server.requests.size()), before);
    } else {
        QCOMPARE(outcome.code, int(QNetworkReply::ContentNotFoundError));
        QCOMPARE(int(server.requests.size()), before + 1);
        QCOMPARE(server.requests.last().path, path);
    }
}

void tst_QRestInterceptors::mockReply()
{
    Script end(noReply);
    QRestMockInterceptor mock;
    mock.setNext(&end);
    // Taken before the reply exists, as the baseline for both descriptor checks below.
    const int filesBefore = openFileCount();
    const auto outcome = watch(send(&mock, chainRequest(QUrl("http://127.0.0.1:9/users/7"))));
    QTRY_VERIFY(outcome->settled);
    QNetworkReply *reply = outcome->reply;
    QVERIFY(dynamic_cast<MockReply *>(reply));
    if (filesBefore >= 0)
        QCOMPARE(openFileCount(), filesBefore + 1);
    // Nobody else owns the reply, so whoever receives it must delete it.
    QCOMPARE(reply->parent(), nullptr);
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    // A mocked reply has no URL, status code or headers; code that needs an HTTP status has to
    // cope with an invalid attribute.
    QVERIFY(reply->url().isEmpty());
    QVERIFY(!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
    QVERIFY(reply->rawHeaderList().isEmpty());
    // The promise has resolved, yet the reply doesn't call itself finished, so isFinished() can't
    // be used to tell whether its body is ready.
    QVERIFY(!reply->isFinished());
    QVERIFY(reply->isOpen());
    // Aborting must not close the file: the whole body can still be read afterwards.
    reply->abort();
    QVERIFY(reply->isOpen());
    QCOMPARE(reply->readAll(), QByteArray("{\"id\":7}"));
    delete reply;
    // The file went with the reply.
    if (filesBefore >= 0)
        QCOMPARE(openFileCount(), filesBefore);
}

// With no path in the URL, the name looked up is "restful" itself. In the shared root that's a
// folder, so this test needs another directory where it's a file.
void tst_QRestInterceptors::mockEmptyPath()
{
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    {
        QFile file(QStringLiteral("restful"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the root");
    }
    Script end(noReply);
    QRestMockInterceptor mock;
    mock.setNext(&end);
    const auto outcome = watch(send(&mock, chainRequest(QUrl("http://127.0.0.1:9"))));
    QTRY_VERIFY(outcome->settled);
    // Goes back before the remaining checks, so a failure there doesn't leave later tests in a
    // folder that is about to be removed.
    QVERIFY(QDir::setCurrent(root.path()));
    QCOMPARE(end.seen.size(), 0);
    QVERIFY(outcome->reply);
    QCOMPARE(outcome->reply->readAll(), QByteArray("the root"));
    delete outcome->reply;
}

// First in the client's chain: a mocked path never reaches the server, another one does.
void tst_QRestInterceptors::mockInFrontOfTheClient()
{
    QRestClient client("");
    client.addInterceptor(new QRestTimeoutInterceptor);
    auto *mock = new QRestMockInterceptor;
    // Added last, so it runs before the time-out interceptor and the client.
    client.addInterceptor(mock);

    QUrl mocked = server.url("/users/7");
    const int before = server.count("/users/7");
    const auto first = watch(send(mock, chainRequest(mocked)));
    QTRY_VERIFY(first->settled);
    QCOMPARE(first->reply->readAll(), QByteArray("{\"id\":7}"));
    QCOMPARE(first->reply->request().attribute(restAttribute(QRestRequest::Timeout)).isValid(), false);
    delete first->reply;

    const auto second = watch(send(mock, chainRequest(server.url("/users/8"))));
    QTRY_VERIFY_WITH_TIMEOUT(second->settled, 10000);
    QCOMPARE(second->reply->error(), QNetworkReply::ContentNotFoundError);
    // An absolute count works here because no other test sends this path to the shared server.
    QCOMPARE(server.count("/users/8"), 1);
    QCOMPARE(server.count("/users/7"), before);
    second->reply->deleteLater();
}

void tst_QRestInterceptors::mockNewInstance()
{
    QCOMPARE(QRestMockInterceptor::staticMetaObject.className(), "QRestMockInterceptor");
    // newInstance() returns null unless the class has a constructor marked Q_INVOKABLE, so this
    // fails if that mark is lost.
    QScopedPointer<QObject> made(QRestMockInterceptor::staticMetaObject.newInstance());
    QVERIFY(qobject_cast<QRestMockInterceptor *>(made.data()));
}

// request() reads the file as the body; a response device gets nothing of it.
void tst_QRestInterceptors::mockThroughRequest()
{
    QRestClient client(server.url("").toEncoded().constData());
    client.addInterceptor(new QRestMockInterceptor);
    QBuffer device;
    // The placeholder is filled in before the chain runs, so the mock looks for restful/users/7.
    QRestRequest request(QRestRequest::GET, "/users/{id}", QRestPath<int>("id", 7));
    request.setResponseBody(&device, false);
    const Outcome outcome = settle(client.request(request));
    QVERIFY2(outcome.fulfilled, outcome.what.constData());
    QCOMPARE(outcome.body, QByteArray("{\"id\":7}"));
    QVERIFY(device.data().isEmpty());
    // Counts over the whole run: no test in this class may let /users/7 through to the server.
    QCOMPARE(server.count("/users/7"), 0);
}

QTEST_MAIN(tst_QRestInterceptors)

#include "tst_qrestinterceptors.moc"
