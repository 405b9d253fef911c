// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "faultserver_p.h"

#include <qrestclient.h>
#include <qrestexception.h>
#include <qrestfunction.h>
#include <qrestretryinterceptor.h>
#include <qrestservice.h>
#include <qreststathelper.h>

#include <QtCore/qbuffer.h>
#include <QtCore/qpointer.h>
#include <QtTest>

#include <algorithm>
#include <memory>

// Callers destroying what a call names, clients and interceptors while calls run, and
// per-call chains shared between clients.

namespace {

struct Outcome
{
    bool settled = false;
    bool fulfilled = false;
    int code = 0;
    QByteArray message;
    QByteArray body;
};

Outcome settle(const QtPromise::QPromise<QByteArray> &promise, int timeout = 10000)
{
    auto outcome = std::make_shared<Outcome>();
    promise
        .then([outcome](const QByteArray &body) {
            outcome->settled = true;
            outcome->fulfilled = true;
            outcome->body = body;
        })
        .fail([outcome](const QRestException &error) {
            outcome->settled = true;
            outcome->code = error.code();
            outcome->message = error.message();
        })
        .fail([outcome](const std::exception &error) {
            outcome->settled = true;
            outcome->message = error.what();
        });
    (void)QTest::qWaitFor([outcome] { return outcome->settled; }, timeout);
    return *outcome;
}

// Appends its name to a trace and passes the request on.
class Recorder : public QRestInterceptor
{
public:
    Recorder(QByteArray name, QList<QByteArray> *trace)
        : name(std::move(name)),
          trace(trace)
    {
    }

    QtPromise::QPromise<QNetworkReply *> intercept(QNetworkRequest &request) override
    {
        trace->append(name);
        return processNext(request);
    }

    QByteArray name;
    QList<QByteArray> *trace;
};

class EchoApi : public QRestService
{
public:
    explicit EchoApi(const char *baseUrl)
        : QRestService(baseUrl)
    {
    }

    QRestFunction<QByteArray(QRestPath<int>, QRestQuery<QString>, QRestHeader<QByteArray>)> echo{
        this, QRestRequest::GET, "/echo/{id}", "echo", "id", "q", "X-Probe"};
    QRestFunction<QByteArray()> status{this, QRestRequest::GET, "/status/204", "status"};
};

} // namespace

class tst_QRestLifetimes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void objectDestroyedDuringCall_data();
    void objectDestroyedDuringCall();
    void clientDeletedFromErrorSignal_data();
    void clientDeletedFromErrorSignal();
    void retrySettles_data();
    void retrySettles();
    void perCallChain_data();
    void perCallChain();
    void copiedFunctionInvokes_data();
    void copiedFunctionInvokes();

private:
    FaultServer server;
};

void tst_QRestLifetimes::objectDestroyedDuringCall_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("sends");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("message");

    // Destroyed as the first attempt fails, so it is gone while the retry waits.
    QTest::newRow("context, retry waits") << "context" << QByteArray("/status/500") << 1
                                          << int(QNetworkReply::OperationCanceledError)
                                          << QByteArray("The context object of the request was destroyed.");
    QTest::newRow("progress record, retry waits") << "progress" << QByteArray("/status/500") << 2
                                                  << int(QNetworkReply::InternalServerError) << QByteArray();
    QTest::newRow("response device, retry waits") << "device" << QByteArray("/status/500") << 1
                                                  << int(QNetworkReply::UnknownContentError)
                                                  << QByteArray("The response device of the request was destroyed.");
    // Destroyed while the reply runs.
    QTest::newRow("response device, reply runs") << "device" << QByteArray("/trickle/40/50") << 1
                                                 << int(QNetworkReply::UnknownContentError)
                                                 << QByteArray("The response device of the request was destroyed.");
}

void tst_QRestLifetimes::objectDestroyedDuringCall()
{
    QFETCH(QString, object);
    QFETCH(QByteArray, path);
    QFETCH(int, sends);
    QFETCH(int, code);
    QFETCH(QByteArray, message);

    QRestClient client("");
    auto *retry = new QRestRetryInterceptor;
    retry->setTimes(1);
    retry->setInterval(400);
    client.addInterceptor(retry);

    QRestRequest request(QRestRequest::GET, server.url(path.constData()).toEncoded().constData());
    QObject *doomed = nullptr;
    QByteArray received;
    if (object == QLatin1String("context")) {
        doomed = new QObject;
        request.setAttribute(QRestRequest::Context, QVariant::fromValue(doomed));
    } else if (object == QLatin1String("progress")) {
        auto *stat = new QRestStatHelper;
        stat->restartTimeout = true;
        doomed = stat;
        request.setAttribute(QRestRequest::Timeout, 5000);
        request.setAttribute(QRestRequest::StatHelper, QVariant::fromValue(stat));
    } else {
        auto *buffer = new QBuffer(&received);
        doomed = buffer;
        request.setResponseBody(buffer, false);
    }
    QPointer<QObject> guard(doomed);
    const auto destroy = [guard] { delete guard.data(); };
    if (path.startsWith("/status/"))
        connect(&client, &QRestClient::onErrorReply, this, destroy);

    const int before = server.count(path);
    auto promise = client.request(request);
    if (!path.startsWith("/status/")) {
        QTRY_VERIFY(!received.isEmpty()); // the body is arriving
        destroy();
    }
    const Outcome outcome = settle(promise);
    QVERIFY(outcome.settled);
    QVERIFY(guard.isNull());
    QVERIFY(!outcome.fulfilled);
    QCOMPARE(outcome.code, code);
    if (!message.isEmpty())
        QCOMPARE(outcome.message, message);
    QCOMPARE(server.count(path) - before, sends);
    if (path.startsWith("/status/"))
        QCOMPARE(received, QByteArray()); // nothing of the error page, nothing after the device died
}

void tst_QRestLifetimes::clientDeletedFromErrorSignal_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("retry");
    QTest::addColumn<bool>("device");

    QTest::newRow("plain client") << QByteArray("/status/404") << false << false;
    QTest::newRow("with a response device") << QByteArray("/status/404") << false << true;
    QTest::newRow("through a retry interceptor") << QByteArray("/status/500") << true << false;
}

// The client goes as its error signal fires: its promise stays pending, as for any destroyed
// client, and nothing freed with it is touched.
void tst_QRestLifetimes::clientDeletedFromErrorSignal()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, retry);
    QFETCH(bool, device);

    auto *client = new QRestClient("");
    QPointer<QRestClient> guard(client);
    if (retry) {
        auto *interceptor = new QRestRetryInterceptor;
        interceptor->setInterval(0);
        client->addInterceptor(interceptor);
    }
    QByteArray received;
    QBuffer buffer(&received);
    QRestRequest request(QRestRequest::GET, server.url(path.constData()).toEncoded().constData());
    if (device)
        request.setResponseBody(&buffer, false);
    connect(client, &QRestClient::onErrorReply, client, &QObject::deleteLater);

    auto promise = client->request(request);
    QTRY_VERIFY(guard.isNull());
    // Let every continuation posted so far run.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    QVERIFY(promise.isPending());
    QCOMPARE(received, QByteArray());
}

void tst_QRestLifetimes::retrySettles_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("removeAfter"); // ms after the first failure; -1: never
    QTest::addColumn<int>("sends");

    QTest::newRow("interceptor removed and deleted during its wait") << 1000 << 100 << 1;
    QTest::newRow("interceptor removed and deleted before its decision") << 1000 << 0 << 1;
    QTest::newRow("negative interval") << -1 << -1 << 3;
}

// Whatever happens to the retry interceptor, the call ends with the last attempt's error.
void tst_QRestLifetimes::retrySettles()
{
    QFETCH(int, interval);
    QFETCH(int, removeAfter);
    QFETCH(int, sends);

    QRestClient client("");
    auto *retry = new QRestRetryInterceptor;
    retry->setTimes(2);
    client.addInterceptor(retry);
    QPointer<QRestRetryInterceptor> retryGuard(retry);
    const auto remove = [&client, retryGuard] {
        if (retryGuard) {
            client.removeInterceptor(retryGuard);
            delete retryGuard.data();
        }
    };
    QList<QPointer<QNetworkReply>> failed;
    connect(&client, &QRestClient::onErrorReply, this, [&, removeAfter](QNetworkReply *reply) {
        failed.append(reply);
        if (removeAfter == 0)
            remove();
        else if (removeAfter > 0)
            QTimer::singleShot(removeAfter, &client, remove);
    });

    QRestRequest request(QRestRequest::GET, server.url("/status/500").toEncoded().constData());
    request.setAttribute(QRestRequest::RetryInterval, interval);
    const int before = server.count("/status/500");
    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.settled);
    QVERIFY(!outcome.fulfilled);
    QCOMPARE(outcome.code, int(QNetworkReply::InternalServerError));
    QCOMPARE(server.count("/status/500") - before, sends);
    QCOMPARE(failed.size(), sends);
    QCOMPARE(retryGuard.isNull(), removeAfter >= 0);
    // Every reply is released: those dropped for a new send and the last one.
    QTRY_VERIFY(std::all_of(failed.cbegin(), failed.cend(), [](const QPointer<QNetworkReply> &r) { return r.isNull(); }));
}

void tst_QRestLifetimes::perCallChain_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::newRow("former head removed and deleted") << "head deleted";
    QTest::newRow("used with another client first") << "other client";
    QTest::newRow("other client destroyed since") << "other client destroyed";
}

// Each call passes its per-call chain and its own client's chain, nothing else, and no link an
// earlier call made is followed into what may be gone.
void tst_QRestLifetimes::perCallChain()
{
    QFETCH(QString, scenario);

    QList<QByteArray> trace;
    Recorder first("first", &trace);
    Recorder second("second", &trace);
    first.setNext(&second);

    QRestClient a("");
    auto *aHead = new Recorder("a", &trace);
    a.addInterceptor(aHead);
    auto *b = new QRestClient("");
    auto *bHead = new Recorder("b", &trace);
    b->addInterceptor(bHead);

    const auto call = [&](QRestClient &client) {
        trace.clear();
        QRestRequest request(QRestRequest::GET, server.url("/bytes/3").toEncoded().constData());
        request.setAttribute(QRestRequest::Interceptor, QVariant::fromValue(static_cast<QRestInterceptor *>(&first)));
        const Outcome outcome = settle(client.request(request));
        return outcome.fulfilled ? outcome.body : "failed: " + outcome.message;
    };

    if (scenario == QLatin1String("head deleted")) {
        QCOMPARE(call(a), QByteArray("abc"));
        QCOMPARE(trace, (QList<QByteArray>{"first", "second", "a"}));
        a.removeInterceptor(aHead);
        delete aHead;
        QCOMPARE(call(a), QByteArray("abc"));
        QCOMPARE(trace, (QList<QByteArray>{"first", "second"}));
        QCOMPARE(second.next(), &a);
    } else {
        QCOMPARE(call(*b), QByteArray("abc"));
        QCOMPARE(trace, (QList<QByteArray>{"first", "second", "b"}));
        if (scenario == QLatin1String("other client destroyed")) {
            delete b;
            b = nullptr;
        }
        QCOMPARE(call(a), QByteArray("abc"));
        QCOMPARE(trace, (QList<QByteArray>{"first", "second", "a"}));
        QCOMPARE(second.next(), aHead);
        if (b) {
            // B's own chain is as it was.
            QCOMPARE(b->next(), nullptr);
            QCOMPARE(bHead->next(), b);
            QCOMPARE(b->interceptors(), (QList<QRestInterceptor *>{b, bHead}));
        }
    }
    QCOMPARE(a.next(), nullptr);
    delete b;
}

void tst_QRestLifetimes::copiedFunctionInvokes_data()
{
    QTest::addColumn<QString>("copy");
    QTest::newRow("declaration by name") << "name";
    QTest::newRow("copy-constructed FunctionBase") << "constructed";
    QTest::newRow("copy-assigned FunctionBase") << "assigned";
    QTest::newRow("move-constructed FunctionBase") << "moved";
}

// A FunctionBase copied off a declaration carries everything its invoker reads.
void tst_QRestLifetimes::copiedFunctionInvokes()
{
    QFETCH(QString, copy);

    const QByteArray base = server.url("").toEncoded();
    EchoApi api(base.constData());
    const QVariant arguments = QVariantList{7, QStringLiteral("pear"), QByteArray("probe")};

    QtPromise::QPromise<QVariant> promise = QtPromise::QPromise<QVariant>::resolve(QVariant());
    if (copy == QLatin1String("name")) {
        promise = api.invoke("echo", arguments);
    } else if (copy == QLatin1String("constructed")) {
        const QRestService::FunctionBase function(api.echo);
        promise = function.invoke(arguments);
    } else if (copy == QLatin1String("assigned")) {
        QRestService::FunctionBase function(api.status);
        function = api.echo;
        promise = function.invoke(arguments);
    } else {
        QRestFunction<QByteArray(QRestPath<int>, QRestQuery<QString>, QRestHeader<QByteArray>)> source(api.echo);
        const QRestService::FunctionBase function(std::move(source));
        promise = function.invoke(arguments);
    }

    auto result = std::make_shared<std::pair<bool, QVariant>>();
    promise.then([result](const QVariant &value) { *result = {true, value}; });
    QTRY_VERIFY(result->first);
    const QByteArray raw = result->second.toByteArray();
    QVERIFY2(raw.startsWith("GET /echo/7?q=pear HTTP/1.1\r\n"), raw.constData());
    QVERIFY2(raw.contains("\r\nX-Probe: probe\r\n"), raw.constData());
}

QTEST_GUILESS_MAIN(tst_QRestLifetimes)
#include "tst_qrestlifetimes.moc"
