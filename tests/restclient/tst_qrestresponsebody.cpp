// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

// Response bodies written to the caller's device, and downloads resumed into what a file holds.

#include "faultserver_p.h"
#include "heldfile_p.h"
#include "httpbinserver_p.h"
#include "httpserver_p.h"
#include "limiteddevice_p.h"
#include "outcome_p.h"

#include <qrestclient.h>
#include <qrestrequest.h>

#include <QtCore/qbuffer.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest>

class tst_QRestResponseBody : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void responseDevice();
    void responseDeviceCannotOpen();
    void responseDeviceStopsAccepting_data();
    void responseDeviceStopsAccepting();
    void resumeFromHttpbin();
    void resumeAnsweredWhole_data();
    void resumeAnsweredWhole();
    void resumeWithWrongContentRange();
    void resumeAnsweredWithError();

private:
    HttpbinServer httpbin;
    FaultServer server;
};

void tst_QRestResponseBody::initTestCase()
{
    QVERIFY2(httpbin.start(), qPrintable(httpbin.errorString()));
}

void tst_QRestResponseBody::responseDevice()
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
    QCOMPARE(sink, FaultServer::body(5000));
}

void tst_QRestResponseBody::responseDeviceCannotOpen()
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

void tst_QRestResponseBody::responseDeviceStopsAccepting_data()
{
    QTest::addColumn<bool>("endless");
    QTest::newRow("large body") << false;
    QTest::newRow("endless body") << true;
}

void tst_QRestResponseBody::responseDeviceStopsAccepting()
{
    QFETCH(bool, endless);
    QRestClient client("");
    LimitedDevice device(1000);
    const QUrl url = endless ? server.url("/endless") : httpbin.url("/bytes/60000");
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

void tst_QRestResponseBody::resumeFromHttpbin()
{
    HeldFile part(FaultServer::body(100));
    QVERIFY2(part.isValid(), qPrintable(part.errorString()));

    QRestClient client("");
    QRestRequest request(QRestRequest::GET, httpbin.url("/range/1024").toEncoded().constData());
    request.setResponseBody(part.file(), true);
    QCOMPARE(request.attributes().value(QRestRequest::ResumeOffset).toLongLong(), 100);
    const Outcome outcome = settle(client.request(request));
    QVERIFY2(outcome.fulfilled, outcome.message.constData());
    QCOMPARE(outcome.body, QByteArray());
    QVERIFY(!part.file()->isOpen());
    QCOMPARE(part.contents(), FaultServer::body(1024));
}

void tst_QRestResponseBody::resumeAnsweredWhole_data()
{
    QTest::addColumn<bool>("file");
    QTest::newRow("file starts over") << true;
    QTest::newRow("buffer is refused") << false;
}

void tst_QRestResponseBody::resumeAnsweredWhole()
{
    QFETCH(bool, file);
    const QByteArray whole = FaultServer::body(300);
    HttpServer server(200, whole);
    QRestClient client("");
    QRestRequest request(QRestRequest::GET, server.url("/whole").constData());

    QByteArray held = "0123456789";
    HeldFile part(held);
    QVERIFY2(part.isValid(), qPrintable(part.errorString()));
    QBuffer buffer(&held);
    if (file) {
        request.setResponseBody(part.file(), true);
    } else {
        request.setResponseBody(&buffer, true);
    }
    QCOMPARE(request.attributes().value(QRestRequest::ResumeOffset).toLongLong(), 10);

    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.settled);
    QVERIFY(server.received.first().contains("Range: bytes=10-"));
    if (file) {
        QVERIFY2(outcome.fulfilled, outcome.message.constData());
        QCOMPARE(part.contents(), whole);
    } else {
        QVERIFY(!outcome.fulfilled);
        QCOMPARE(outcome.code, int(QNetworkReply::UnknownContentError));
        QVERIFY2(outcome.message.contains("whole resource"), outcome.message.constData());
        QCOMPARE(held, QByteArray("0123456789"));
    }
}

void tst_QRestResponseBody::resumeWithWrongContentRange()
{
    // Asked for the bytes from 5 on, the server sends them all from 0, and says so.
    HeldFile part("12345");
    QVERIFY2(part.isValid(), qPrintable(part.errorString()));

    QRestClient client("");
    QRestRequest request(QRestRequest::GET, server.url("/bad-range/20").toEncoded().constData());
    request.setResponseBody(part.file(), true);
    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.settled);
    QVERIFY(!outcome.fulfilled);
    QCOMPARE(outcome.code, int(QNetworkReply::UnknownContentError));
    QVERIFY2(outcome.message.contains("bytes 0-19/20"), outcome.message.constData());
    QCOMPARE(server.requests.last().header("range"), QByteArray("bytes=5-"));
    QCOMPARE(part.contents(), QByteArray("12345"));
}

void tst_QRestResponseBody::resumeAnsweredWithError()
{
    HttpServer server(416, "no such range");
    HeldFile part("12345");
    QVERIFY2(part.isValid(), qPrintable(part.errorString()));

    QRestClient client("");
    QRestRequest request(QRestRequest::GET, server.url("/part").constData());
    request.setResponseBody(part.file(), true);
    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.settled);
    QVERIFY(!outcome.fulfilled);
    // Qt's failure for the 416, not the device's.
    QCOMPARE(outcome.code, int(QNetworkReply::UnknownContentError));
    QVERIFY2(outcome.message.endsWith("server replied: Status"), outcome.message.constData());
    QVERIFY(!part.file()->isOpen());
    QCOMPARE(part.contents(), QByteArray("12345"));
}

QTEST_GUILESS_MAIN(tst_QRestResponseBody)
#include "tst_qrestresponsebody.moc"
