// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

// The client as a chain: its interceptors, lookups, configuration and ownership.

#include "faultserver_p.h"
#include "httpserver_p.h"
#include "interceptortestutil_p.h"
#include "outcome_p.h"

#include <qrestclient.h>
#include <qrestexception.h>
#include <qresthostinterceptor.h>
#include <qrestloginterceptor.h>
#include <qrestproxyinterceptor.h>
#include <qrestrequest.h>
#include <qreststathelper.h>

#include <QtCore/qpointer.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkproxy.h>
#include <QtTest>

#include <memory>

namespace {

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

} // namespace

class tst_QRestClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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
    void callChainReused();
    void errorReplyBeforeRejection();
    void statHelperMetaObject();

private:
    FaultServer server;
};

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
    QRestRequest request(QRestRequest::GET, server.url("/status/404").toEncoded().constData());
    auto promise = client.request(request).fail([&events](const QRestException &error) {
        events.append("rejected " + QByteArray::number(error.code()));
        return QByteArray();
    });
    QVERIFY(settle(promise).settled);
    QCOMPARE(events, (QList<QByteArray>{"signal 203", "rejected 203"}));
}

// One signal, changed(), and no properties of its own: the counters are plain fields.
void tst_QRestClient::statHelperMetaObject()
{
    const QMetaObject &meta = QRestStatHelper::staticMetaObject;
    QCOMPARE(QByteArray(meta.className()), QByteArray("QRestStatHelper"));
    QCOMPARE(meta.propertyCount() - meta.propertyOffset(), 0);
    QCOMPARE(meta.methodCount() - meta.methodOffset(), 1);
    const QMetaMethod changed = meta.method(meta.methodOffset());
    QCOMPARE(changed.methodSignature(), QByteArray("changed()"));
    QCOMPARE(changed.methodType(), QMetaMethod::Signal);
}

QTEST_GUILESS_MAIN(tst_QRestClient)
#include "tst_qrestclient.moc"
