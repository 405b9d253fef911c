// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

// Requests that end early or late: time-outs, progress that restarts them, and what a call names
// (context, progress record, response device), clients and retry interceptors destroyed while it
// runs; per-call chains shared between clients; function declarations copied off a service.

#include "faultserver_p.h"
#include "httpbinserver_p.h"
#include "interceptortestutil_p.h"
#include "outcome_p.h"

#include <qrestclient.h>
#include <qrestfunction.h>
#include <qrestloginterceptor.h>
#include <qrestrequest.h>
#include <qrestretryinterceptor.h>
#include <qrestservice.h>
#include <qreststathelper.h>

#include <QtCore/qbuffer.h>
#include <QtCore/qpointer.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtTest>

#include <algorithm>

namespace {

// Runs QRestClient calls against two test servers and destroys or expires things around them while
// they are in flight. A typical test builds a request, hangs a time-out, progress record, device,
// context or interceptor on it, sends it, and waits with settle() for an outcome; it then compares
// the error code, the number of sends the server counted and the guards on destroyed objects.
// Where the client itself goes, the promise has to stay pending instead. EchoApi serves the last
// test, which invokes copies of its function declarations.
class EchoApi : public QRestService
{
public:
    explicit EchoApi(const char *baseUrl)
        : QRestService(baseUrl)
    {
    }

    // The names after "echo" pair up with the parameters in order: the path value fills {id}, the
    // query value becomes q, and the header value goes out as X-Probe. With 7, pear and probe the
    // request line is GET /echo/7?q=pear.
    QRestFunction<QByteArray(QRestPath<int>, QRestQuery<QString>, QRestHeader<QByteArray>)> echo{
        this, QRestRequest::GET, "/echo/{id}", "echo", "id", "q", "X-Probe"};
    QRestFunction<QByteArray()> status{this, QRestRequest::GET, "/status/204", "status"};
};

} // namespace

class tst_QRestLifetime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void clientDestroyedWhileRunning();
    void contextDestroyed();
    void timeout_data();
    void timeout();
    void progressRestartsTimeout_data();
    void progressRestartsTimeout();
    void statHelperReusedAcrossRequests();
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
    // Both servers last for the whole run, so request counts add up over tests and rows. A test
    // either uses a path of its own, or, for a shared one such as /status/500, subtracts a count
    // taken before its call.
    HttpbinServer httpbin;
    FaultServer server;
};

void tst_QRestLifetime::initTestCase()
{
    // A failure here makes QtTest skip all the other tests, which is right, as those using httpbin
    // could not get an answer.
    QVERIFY2(httpbin.start(), qPrintable(httpbin.errorString()));
}

void tst_QRestLifetime::clientDestroyedWhileRunning()
{
    auto *client = new QRestClient("");
    // The record, the buffer and the log counter live on the stack and outlast the client, so a
    // late write or signal shows up in the counts below and does not hit freed memory.
    QRestStatHelper stat;
    stat.restartTimeout = true;
    QByteArray sink;
    QBuffer buffer(&sink);
    QRestRequest request(QRestRequest::GET, server.url("/delay/2000/destroyed").toEncoded().constData());
    request.setAttribute(QRestRequest::Timeout, 1000);
    request.setAttribute(QRestRequest::StatHelper, QVariant::fromValue(&stat));
    request.setResponseBody(&buffer, false);
    int logLines = 0;
    client->addInterceptor(QRestLogInterceptor::create([&logLines](QtMsgType, const QString &) { ++logLines; }));
    int changes = 0;
    connect(&stat, &QRestStatHelper::changed, this, [&changes] { ++changes; });
    auto promise = client->request(request);
    // The client must go while the request is truly under way, so wait until the server has seen
    // it. The path is used by this test alone, which is why an absolute count of 1 works.
    QTRY_COMPARE(server.count("/delay/2000/destroyed"), 1);
    // findChild() searches the whole object tree below the client, so the reply is found without
    // knowing its direct parent.
    QPointer<QNetworkReply> reply = client->findChild<QNetworkReply *>();
    QVERIFY(reply);
    QVERIFY(stat.timer);
    // Log lines and progress from before the deletion are legitimate; what counts is that neither
    // number grows afterwards.
    const int linesBefore = logLines;
    const int changesBefore = changes;
    delete client;

    // Nothing of the client is left to finish it: the reply and its time-out are gone, its
    // connection is closed, and what was queued has run. The promise stays pending, nothing fires.
    QVERIFY(reply.isNull());
    QVERIFY(stat.timer.isNull());
    QTRY_COMPARE(server.openConnections(), 0);
    QVERIFY(runQueuedContinuations());
    // Deferred deletions are sent explicitly, since they may otherwise wait for the return to an
    // outer event loop; anything they set off has to happen before the final checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(promise.isPending());
    QCOMPARE(logLines, linesBefore);
    QCOMPARE(changes, changesBefore);
}

void tst_QRestLifetime::contextDestroyed()
{
    QRestClient client("");
    auto *context = new QObject;
    QRestRequest request(QRestRequest::GET, server.url("/delay/5000/context").toEncoded().constData());
    request.setAttribute(QRestRequest::Context, QVariant::fromValue(context));
    auto promise = client.request(request);
    QTRY_COMPARE(server.count("/delay/5000/context"), 1);
    delete context;
    // The wait of 4000 is shorter than the 5000 asked for in the path, so the rejection has to
    // come from the lost context and not from the server's answer.
    const Outcome outcome = settle(promise, 4000);
    QVERIFY(outcome.settled);
    QVERIFY(!outcome.fulfilled);
    QCOMPARE(outcome.code, int(QNetworkReply::OperationCanceledError));
}

// A code of 0 marks the rows that must be fulfilled. The time-out column is a QVariant so that it
// goes into the request attribute unchanged.
void tst_QRestLifetime::timeout_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QVariant>("timeout");
    QTest::addColumn<int>("code");

    QTest::newRow("elapses") << QByteArray("/delay/3") << QVariant(300) << int(QNetworkReply::ProxyTimeoutError);
    QTest::newRow("finished before") << QByteArray("/get") << QVariant(5000) << 0;
    // The answer takes a second, so if 0 were taken as a timer that fires at once, this row would
    // be rejected long before it.
    QTest::newRow("0 creates no timer") << QByteArray("/delay/1") << QVariant(0) << 0;
    QTest::newRow("negative creates no timer") << QByteArray("/delay/1") << QVariant(-1) << 0;
}

void tst_QRestLifetime::timeout()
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
    // Holds for both endings: a request cut off by the time-out finishes once, just as an answered
    // one does, and is not reported a second time.
    QCOMPARE(finishedSignals, 1);
}

void tst_QRestLifetime::progressRestartsTimeout_data()
{
    QTest::addColumn<bool>("restart");
    QTest::addColumn<bool>("fulfilled");
    QTest::newRow("progress restarts it") << true << true;
    QTest::newRow("progress leaves it") << false << false;
}

void tst_QRestLifetime::progressRestartsTimeout()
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
    // Five bytes over 2000 ms leave roughly 400 ms between them. Restarted at each byte, a
    // time-out of 1200 ms never runs out; left alone, it fires at about 1200 ms, before the fifth
    // byte.
    request.setAttribute(QRestRequest::Timeout, 1200);
    request.setAttribute(QRestRequest::StatHelper, QVariant::fromValue(&stat));
    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.settled);
    QCOMPARE(outcome.fulfilled, fulfilled);
    // Checked in both rows: the rejected call must have seen progress too, otherwise it would
    // prove nothing about progress leaving the timer alone.
    QVERIFY(changes > 0);
    if (fulfilled) {
        QCOMPARE(outcome.body, QByteArray(5, '*'));
        QCOMPARE(stat.downloadReceived, 5);
    } else {
        QCOMPARE(outcome.code, int(QNetworkReply::ProxyTimeoutError));
    }
}

// One progress record serves several calls in turn and then two at once. It must show the numbers
// of the current request, and it must not hold on to a timer that went with an earlier reply.
void tst_QRestLifetime::statHelperReusedAcrossRequests()
{
    QRestClient client("");
    QRestStatHelper stat;
    stat.restartTimeout = true;

    QRestRequest first(QRestRequest::GET, httpbin.url("/bytes/64").toEncoded().constData());
    first.setAttribute(QRestRequest::Timeout, 5000);
    first.setAttribute(QRestRequest::StatHelper, QVariant::fromValue(&stat));
    QVERIFY(settle(client.request(first)).fulfilled);
    // Waits, because the reply and its timer may be released only after the promise has settled.
    // The record's pointer must then read as null, or the next progress signal would go to a dead
    // timer.
    QTRY_VERIFY(stat.timer.isNull()); // the timer died with its reply
    QCOMPARE(stat.downloadReceived, 64);

    // A second request without a time-out: its progress touches no timer at all.
    QRestRequest second(QRestRequest::GET, httpbin.url("/bytes/32").toEncoded().constData());
    second.setAttribute(QRestRequest::StatHelper, QVariant::fromValue(&stat));
    QVERIFY(settle(client.request(second)).fulfilled);
    // 32 and not 96: the count starts afresh with the second request and is not added to the 64
    // bytes of the first.
    QCOMPARE(stat.downloadReceived, 32);
    QVERIFY(stat.timer.isNull());

    // A record whose timer belongs to a running request is not restarted by another's progress.
    QRestRequest slow(QRestRequest::GET, httpbin.url("/delay/1").toEncoded().constData());
    slow.setAttribute(QRestRequest::Timeout, 300);
    slow.setAttribute(QRestRequest::StatHelper, QVariant::fromValue(&stat));
    auto slowPromise = client.request(slow);
    // The timer is already in the record when request() returns, before any event has been
    // processed.
    QVERIFY(stat.timer);
    stat.restartTimeout = false;
    QRestRequest fast(QRestRequest::GET, httpbin.url("/drip?duration=1&numbytes=4&delay=0").toEncoded().constData());
    // Shares the record but sets no time-out, so the end of the slow request must not take this
    // one down with it.
    fast.setAttribute(QRestRequest::StatHelper, QVariant::fromValue(&stat));
    auto fastPromise = client.request(fast);
    const Outcome slowOutcome = settle(slowPromise);
    QCOMPARE(slowOutcome.code, int(QNetworkReply::ProxyTimeoutError));
    QVERIFY(settle(fastPromise).fulfilled);
}

// The sends column counts requests that reach the server, first attempt included. Losing the
// context or the device ends the call during the wait, hence 1; losing the progress record does
// not, so the retry goes out and makes 2. An empty message means that the text is not compared.
void tst_QRestLifetime::objectDestroyedDuringCall_data()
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

void tst_QRestLifetime::objectDestroyedDuringCall()
{
    QFETCH(QString, object);
    QFETCH(QByteArray, path);
    QFETCH(int, sends);
    QFETCH(int, code);
    QFETCH(QByteArray, message);

    QRestClient client("");
    auto *retry = new QRestRetryInterceptor;
    retry->setTimes(1);
    // The wait of 400 ms before the retry is the window in which the object is already gone.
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
    // The guard turns null once the object is deleted. That lets destroy() run again when a second
    // attempt fails, as in the progress row, since deleting a null pointer does nothing; it also
    // proves further down that the object really went.
    QPointer<QObject> guard(doomed);
    const auto destroy = [guard] { delete guard.data(); };
    // There are two moments to destroy at: the /status/ rows do it inside the error signal, the
    // trickle row once part of the body has arrived.
    if (path.startsWith("/status/"))
        connect(&client, &QRestClient::onErrorReply, this, destroy);

    // Several rows ask for /status/500, so only the difference to this count belongs to the
    // present row.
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

// The rows differ in what still has work to do when the client goes: nothing more, a device that
// could receive the body, or a retry that could be sent.
void tst_QRestLifetime::clientDeletedFromErrorSignal_data()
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
void tst_QRestLifetime::clientDeletedFromErrorSignal()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, retry);
    QFETCH(bool, device);

    auto *client = new QRestClient("");
    QPointer<QRestClient> guard(client);
    if (retry) {
        auto *interceptor = new QRestRetryInterceptor;
        // With no wait, the retry falls due right around the client's deletion, which is the
        // tightest order of events.
        interceptor->setInterval(0);
        client->addInterceptor(interceptor);
    }
    QByteArray received;
    QBuffer buffer(&received);
    QRestRequest request(QRestRequest::GET, server.url(path.constData()).toEncoded().constData());
    if (device)
        request.setResponseBody(&buffer, false);
    // deleteLater() leaves the client alive until control is back in the event loop, so the signal
    // is delivered to its end, and whatever the call queued meanwhile meets a client that is gone.
    connect(client, &QRestClient::onErrorReply, client, &QObject::deleteLater);

    auto promise = client->request(request);
    QTRY_VERIFY(guard.isNull());
    // What was queued before the client went has run, and what that queued in turn.
    QVERIFY(runQueuedContinuations());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(runQueuedContinuations());
    QVERIFY(promise.isPending());
    // Matters for the row with a device: the buffer outlives the client, and the body of the error
    // page must not end up in it.
    QCOMPARE(received, QByteArray());
}

void tst_QRestLifetime::retrySettles_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("removeAfter"); // ms after the first failure; -1: never
    QTest::addColumn<int>("sends");

    // The wait is 1000 ms and the removal comes after 100, so the interceptor goes in the middle
    // of it and the first attempt stays the only one.
    QTest::newRow("interceptor removed and deleted during its wait") << 1000 << 100 << 1;
    // 0 removes it straight from the error signal, before it has chosen whether to send again.
    QTest::newRow("interceptor removed and deleted before its decision") << 1000 << 0 << 1;
    // A negative interval does not switch retrying off: the first attempt and two retries make 3
    // sends.
    QTest::newRow("negative interval") << -1 << -1 << 3;
}

// Whatever happens to the retry interceptor, the call ends with the last attempt's error.
void tst_QRestLifetime::retrySettles()
{
    QFETCH(int, interval);
    QFETCH(int, removeAfter);
    QFETCH(int, sends);

    QRestClient client("");
    auto *retry = new QRestRetryInterceptor;
    retry->setTimes(2);
    client.addInterceptor(retry);
    QPointer<QRestRetryInterceptor> retryGuard(retry);
    // May be called more than once, so it looks at the guard first. The interceptor is taken out
    // of the client before it is deleted, since the chain would otherwise keep a pointer to freed
    // memory.
    const auto remove = [&client, retryGuard] {
        if (retryGuard) {
            client.removeInterceptor(retryGuard);
            delete retryGuard.data();
        }
    };
    // The guards observe the replies without owning them, so the last check can tell which have
    // been released.
    QList<QPointer<QNetworkReply>> failed;
    connect(&client, &QRestClient::onErrorReply, this, [&, removeAfter](QNetworkReply *reply) {
        failed.append(reply);
        if (removeAfter == 0)
            remove();
        else if (removeAfter > 0)
            QTimer::singleShot(removeAfter, &client, remove);
    });

    QRestRequest request(QRestRequest::GET, server.url("/status/500").toEncoded().constData());
    // The interval travels with the request and not through setInterval(), so this test also
    // covers the per-request setting.
    request.setAttribute(QRestRequest::RetryInterval, interval);
    const int before = server.count("/status/500");
    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.settled);
    QVERIFY(!outcome.fulfilled);
    QCOMPARE(outcome.code, int(QNetworkReply::InternalServerError));
    QCOMPARE(server.count("/status/500") - before, sends);
    QCOMPARE(failed.size(), sends);
    // True for 100 and 0, where the interceptor was deleted on the way, and false for -1, where it
    // must have survived the call.
    QCOMPARE(retryGuard.isNull(), removeAfter >= 0);
    // Every reply is released: those dropped for a new send and the last one.
    QTRY_VERIFY(std::all_of(failed.cbegin(), failed.cend(), [](const QPointer<QNetworkReply> &r) { return r.isNull(); }));
}

void tst_QRestLifetime::perCallChain_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::newRow("former head removed and deleted") << "head deleted";
    QTest::newRow("used with another client first") << "other client";
    QTest::newRow("other client destroyed since") << "other client destroyed";
}

// Each call passes its per-call chain and its own client's chain, nothing else, and no link an
// earlier call made is followed into what may be gone.
void tst_QRestLifetime::perCallChain()
{
    QFETCH(QString, scenario);

    // Each recorder adds its name when a call passes it, so the list shows the order of the chain.
    // The recorders first and second are declared before the clients and therefore outlive client
    // a.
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

    // Returns the body, or a text starting with "failed: ", so that a failing comparison prints
    // the reason. The trace is cleared on entry and holds the names of this call alone.
    const auto call = [&](QRestClient &client) {
        trace.clear();
        QRestRequest request(QRestRequest::GET, server.url("/bytes/3").toEncoded().constData());
        // The cast matters because QVariant::fromValue() records the static type: a variant made
        // from a Recorder pointer would hold another type than the attribute's base class pointer.
        request.setAttribute(QRestRequest::Interceptor, QVariant::fromValue(static_cast<QRestInterceptor *>(&first)));
        const Outcome outcome = settle(client.request(request));
        return outcome.fulfilled ? outcome.body : "failed: " + outcome.errorType + ": " + outcome.what;
    };

    if (scenario == QLatin1String("head deleted")) {
        QCOMPARE(call(a), QByteArray("abc"));
        // The per-call chain comes first and the client's own follows, which means that the end of
        // the per-call chain was linked to the client's head.
        QCOMPARE(trace, (QList<QByteArray>{"first", "second", "a"}));
        a.removeInterceptor(aHead);
        // At this moment the link set by the first call still leads to aHead, so the next call
        // must set it anew before following it.
        delete aHead;
        QCOMPARE(call(a), QByteArray("abc"));
        QCOMPARE(trace, (QList<QByteArray>{"first", "second"}));
        // With no interceptor left, the client itself is the head of its chain, and the per-call
        // chain leads straight to it.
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
        // The end of the shared chain now leads to a's head; the link to b's, possibly freed by
        // now, has been replaced.
        QCOMPARE(second.next(), aHead);
        if (b) {
            // B's own chain is as it was.
            QCOMPARE(b->next(), nullptr);
            // A client closes its own chain: its interceptor leads to it and its next() is null. A
            // call through a must not have altered that.
            QCOMPARE(bHead->next(), b);
            QCOMPARE(b->interceptors(), (QList<QRestInterceptor *>{b, bHead}));
        }
    }
    QCOMPARE(a.next(), nullptr);
    // In the row that destroyed b earlier the pointer was set to null, so this does nothing there.
    delete b;
}

void tst_QRestLifetime::copiedFunctionInvokes_data()
{
    QTest::addColumn<QString>("copy");
    QTest::newRow("declaration by name") << "name";
    QTest::newRow("copy-constructed FunctionBase") << "constructed";
    QTest::newRow("copy-assigned FunctionBase") << "assigned";
    QTest::newRow("move-constructed FunctionBase") << "moved";
}

// A FunctionBase copied off a declaration carries everything its invoker reads.
void tst_QRestLifetime::copiedFunctionInvokes()
{
    QFETCH(QString, copy);

    const QByteArray base = server.url("").toEncoded();
    EchoApi api(base.constData());
    // The order follows the declaration of echo: path value, query value, header value.
    const QVariant arguments = QVariantList{7, QStringLiteral("pear"), QByteArray("probe")};

    // QPromise has no default constructor, so it starts out with a resolved placeholder that the
    // chosen branch replaces.
    QtPromise::QPromise<QVariant> promise = QtPromise::QPromise<QVariant>::resolve(QVariant());
    if (copy == QLatin1String("name")) {
        promise = api.invoke("echo", arguments);
    } else if (copy == QLatin1String("constructed")) {
        // Copying into the base type cuts off the typed part of the declaration; what remains has
        // to be enough to build the whole request.
        const QRestService::FunctionBase function(api.echo);
        promise = function.invoke(arguments);
    } else if (copy == QLatin1String("assigned")) {
        // Starts as a function with another path and no parameters, so anything the assignment
        // failed to take over would show up as a wrong request.
        QRestService::FunctionBase function(api.status);
        function = api.echo;
        promise = function.invoke(arguments);
    } else {
        // The move works on a copy, so api.echo itself is left intact.
        QRestFunction<QByteArray(QRestPath<int>, QRestQuery<QString>, QRestHeader<QByteArray>)> source(api.echo);
        const QRestService::FunctionBase function(std::move(source));
        promise = function.invoke(arguments);
    }

    const auto outcome = watch(promise);
    QTRY_VERIFY(outcome->settled);
    QVERIFY2(outcome->fulfilled, outcome->what.constData());
    const QByteArray raw = outcome->value.toByteArray();
    // The server sends back the request as it received it, so path, query and header are checked
    // as they went over the wire and not as the client claims to have set them.
    QVERIFY2(raw.startsWith("GET /echo/7?q=pear HTTP/1.1\r\n"), raw.constData());
    QVERIFY2(raw.contains("\r\nX-Probe: probe\r\n"), raw.constData());
}

QTEST_GUILESS_MAIN(tst_QRestLifetime)
#include "tst_qrestlifetime.moc"
