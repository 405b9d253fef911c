// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

// Requests that end early or late: time-outs, progress that restarts them, a context or a client
// destroyed while a request runs.

#include "faultserver_p.h"
#include "httpbinserver_p.h"
#include "interceptortestutil_p.h"
#include "outcome_p.h"

#include <qrestclient.h>
#include <qrestloginterceptor.h>
#include <qrestrequest.h>
#include <qreststathelper.h>

#include <QtCore/qbuffer.h>
#include <QtCore/qpointer.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtTest>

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

private:
    HttpbinServer httpbin;
    FaultServer server;
};

void tst_QRestLifetime::initTestCase()
{
    QVERIFY2(httpbin.start(), qPrintable(httpbin.errorString()));
}

void tst_QRestLifetime::clientDestroyedWhileRunning()
{
    auto *client = new QRestClient("");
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
    QTRY_COMPARE(server.count("/delay/2000/destroyed"), 1);
    QPointer<QNetworkReply> reply = client->findChild<QNetworkReply *>();
    QVERIFY(reply);
    QVERIFY(stat.timer);
    const int linesBefore = logLines;
    const int changesBefore = changes;
    delete client;

    // Nothing of the client is left to finish it: the reply and its time-out are gone, its
    // connection is closed, and what was queued has run. The promise stays pending, nothing fires.
    QVERIFY(reply.isNull());
    QVERIFY(stat.timer.isNull());
    QTRY_COMPARE(server.openConnections(), 0);
    QVERIFY(runQueuedContinuations());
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
    const Outcome outcome = settle(promise, 4000);
    QVERIFY(outcome.settled);
    QVERIFY(!outcome.fulfilled);
    QCOMPARE(outcome.code, int(QNetworkReply::OperationCanceledError));
}

void tst_QRestLifetime::timeout_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QVariant>("timeout");
    QTest::addColumn<int>("code");

    QTest::newRow("elapses") << QByteArray("/delay/3") << QVariant(300) << int(QNetworkReply::ProxyTimeoutError);
    QTest::newRow("finished before") << QByteArray("/get") << QVariant(5000) << 0;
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

void tst_QRestLifetime::statHelperReusedAcrossRequests()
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

QTEST_GUILESS_MAIN(tst_QRestLifetime)
#include "tst_qrestlifetime.moc"
