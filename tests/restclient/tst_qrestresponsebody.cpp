// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

// Response bodies written to the caller's device, and downloads resumed into what a file holds,
// also across failed replies and retries.

#include "faultserver_p.h"
#include "heldfile_p.h"
#include "httpbinserver_p.h"
#include "httpserver_p.h"
#include "limiteddevice_p.h"
#include "outcome_p.h"
#include "scriptserver_p.h"

#include <qrestclient.h>
#include <qrestrequest.h>
#include <qrestretryinterceptor.h>

#include <QtCore/qbuffer.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest>

#include <memory>

namespace {

// A buffer or a file in a temporary folder, with what the test put in it before the call.
struct Target
{
    // A file target only names a path here, and the file comes into being when something first
    // opens it for writing. A buffer target works straight on bytes, so what is written to the
    // device shows up there.
    explicit Target(bool file)
    {
        if (file)
            device.reset(new QFile(dir.filePath(QStringLiteral("body"))));
        else
            device.reset(new QBuffer(&bytes));
    }

    // Puts held in the device; keepOpen leaves it open for reading and writing at its end.
    void hold(const QByteArray &held, bool keepOpen)
    {
        // Qt Test's checks normally return only from the function they stand in, so a failed open
        // ends hold() while the calling test runs on with a recorded failure. ReadWrite creates a
        // missing file and doesn't truncate an existing one.
        QVERIFY(device->open(QIODevice::ReadWrite));
        QCOMPARE(device->write(held), held.size());
        if (!keepOpen)
            device->close();
    }

    // A buffer can be read whether open or closed. A file is read through a second QFile on the
    // same path, which sees only what the first has flushed, so the tests check that the device is
    // closed before they call this. The "<no file>" marker keeps a file that was never created
    // apart from one that is empty.
    QByteArray contents()
    {
        if (auto *buffer = qobject_cast<QBuffer *>(device.get()))
            return buffer->data();
        QFile file(dir.filePath(QStringLiteral("body")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // device goes before the bytes a QBuffer points to and before the folder that holds its file.
    QTemporaryDir dir;
    QByteArray bytes;
    std::unique_ptr<QIODevice> device;
};

// A client that retries a failed call once, at once.
void retryOnce(QRestClient &client)
{
    auto *retry = new QRestRetryInterceptor;
    // One retry means two requests at most, which is why the scripted servers below tell only the
    // first request from later ones.
    retry->setTimes(1);
    retry->setInterval(0);
    client.addInterceptor(retry);
}

} // namespace

// Each test hands a device to setResponseBody(), sends the request, waits in settle() and then
// checks both the outcome and what the device holds. A slot ending in _data supplies the rows for
// the slot of the same name without that ending, and Qt Test runs that slot once per row.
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
    void failedReplyWritesNothing_data();
    void failedReplyWritesNothing();
    void retryStartsWhereTheFirstAttemptStarted_data();
    void retryStartsWhereTheFirstAttemptStarted();
    void retryResumesFromWhatTheDeviceHolds_data();
    void retryResumesFromWhatTheDeviceHolds();

private:
    // Both servers are shared by all the tests, so a request list may hold entries from earlier
    // tests. Tests that need a fixed or scripted answer create a local server, which hides the
    // member of the same name.
    HttpbinServer httpbin;
    FaultServer server;
};

void tst_QRestResponseBody::initTestCase()
{
    // A failure here makes Qt Test skip all the test functions, so a server that can't start is
    // reported once with its reason.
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
    // The body goes to the device instead of the result, so the result has to stay empty. The
    // buffer was handed over closed, so the client has to open it and close it again.
    QCOMPARE(outcome.body, QByteArray());
    QVERIFY(!buffer.isOpen());
    QCOMPARE(sink, FaultServer::body(5000));
}

void tst_QRestResponseBody::responseDeviceCannotOpen()
{
    QTemporaryDir dir;
    // QFile doesn't create missing parent folders, so opening this path for writing fails.
    QFile file(dir.filePath(QStringLiteral("missing/dir/file")));
    QRestClient client("");
    QRestRequest request(QRestRequest::GET, httpbin.url("/get").toEncoded().constData());
    request.setResponseBody(&file, false);
    const Outcome outcome = settle(client.request(request));
    // Checking settled first keeps a call that never ended from passing as one that failed.
    QVERIFY(outcome.settled);
    QVERIFY(!outcome.fulfilled);
    QCOMPARE(outcome.code, int(QNetworkReply::UnknownContentError));
    QVERIFY(!outcome.message.isEmpty());
    // The device's own error text has to reach the caller unchanged.
    QCOMPARE(QString::fromUtf8(outcome.message), file.errorString());
}

void tst_QRestResponseBody::responseDeviceStopsAccepting_data()
{
    QTest::addColumn<bool>("endless");
    QTest::newRow("large body") << false;
    // A client that reported the device's failure only at the end of the body could pass the first
    // row, but would never settle on this one.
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
    // What the device took before it refused more stays in it: of the 60000 bytes in the first
    // row, 1000 are kept.
    QCOMPARE(device.data.size(), 1000);
    QVERIFY(!device.isOpen());
}

void tst_QRestResponseBody::resumeFromHttpbin()
{
    // The held bytes are the true start of the resource, so 100 held and 924 fetched must join
    // into exactly the 1024 expected. A gap or an overlap at the seam would show in the comparison
    // at the end.
    HeldFile part(FaultServer::body(100));
    QVERIFY2(part.isValid(), qPrintable(part.errorString()));

    QRestClient client("");
    QRestRequest request(QRestRequest::GET, httpbin.url("/range/1024").toEncoded().constData());
    request.setResponseBody(part.file(), true);
    // The offset is taken from the file's size as soon as the device is set, before anything is
    // sent.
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

// The server ignores the range and answers 200 with all 300 bytes. Appending them to the 10 held
// would give 310 bytes with a wrong start, so the file has to be replaced, while the buffer has to
// keep its bytes and the call has to fail.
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
    // The buffer works on held itself, so held shows at the end whether the refused answer touched
    // it. The file has the same ten bytes, and both devices therefore give offset 10.
    QBuffer buffer(&held);
    if (file) {
        request.setResponseBody(part.file(), true);
    } else {
        request.setResponseBody(&buffer, true);
    }
    QCOMPARE(request.attributes().value(QRestRequest::ResumeOffset).toLongLong(), 10);

    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.settled);
    // This proves that the range was asked for, so the 200 is the server's choice and not the
    // result of a plain request.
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
    // The message has to quote the range the server sent. Had the 20 bytes been appended, the file
    // would hold 25, with the start of the resource in the middle.
    QVERIFY2(outcome.message.contains("bytes 0-19/20"), outcome.message.constData());
    // The server is shared with other tests, so the request to look at is the last one.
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
    // The code is the same one the device failures above give, so only the message tells the two
    // apart.
    QVERIFY2(outcome.message.endsWith("server replied: Status"), outcome.message.constData());
    QVERIFY(!part.file()->isOpen());
    QCOMPARE(part.contents(), QByteArray("12345"));
}

void tst_QRestResponseBody::failedReplyWritesNothing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("file");
    QTest::addColumn<int>("code"); // 0: fulfilled

    QTest::newRow("404, buffer") << 404 << false << int(QNetworkReply::ContentNotFoundError);
    QTest::newRow("404, file") << 404 << true << int(QNetworkReply::ContentNotFoundError);
    QTest::newRow("500, buffer") << 500 << false << int(QNetworkReply::InternalServerError);
    QTest::newRow("500, file") << 500 << true << int(QNetworkReply::InternalServerError);
    // This row is the control: it shows that a page is written on success, so the empty devices in
    // the other rows come from the status.
    QTest::newRow("200 is written, buffer") << 200 << false << 0;
}

void tst_QRestResponseBody::failedReplyWritesNothing()
{
    QFETCH(int, status);
    QFETCH(bool, file);
    QFETCH(int, code);

    // The status at the front makes each page distinct. For 404 it is 11 bytes of text and 4000 of
    // body.
    const QByteArray page = "status " + QByteArray::number(status) + ' ' + FaultServer::body(4000);
    HttpServer server(status, page);
    Target target(file);
    QRestClient client("");
    QRestRequest request(QRestRequest::GET, server.url("/page").constData());
    request.setResponseBody(target.device.get(), false);
    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.settled);
    QCOMPARE(outcome.fulfilled, code == 0);
    if (code != 0)
        QCOMPARE(outcome.code, code);
    QVERIFY(!target.device->isOpen());
    // For a file, the empty result also means that the file exists, since a missing one would read
    // as "<no file>".
    QCOMPARE(target.contents(), code == 0 ? page : QByteArray());
}

void tst_QRestResponseBody::retryStartsWhereTheFirstAttemptStarted_data()
{
    QTest::addColumn<bool>("cutOff"); // the first attempt: cut off mid-body, or a 500 page
    QTest::addColumn<bool>("file");
    QTest::addColumn<bool>("held"); // the device is open and holds bytes before the call

    // The three flags give eight rows, so both kinds of failure meet both devices in both starting
    // states.
    for (const bool cutOff : {false, true}) {
        for (const bool file : {false, true}) {
            for (const bool held : {false, true}) {
                const QByteArray name = QByteArray(cutOff ? "cut off after 1500 bytes" : "500 with a 4000-byte page")
                        + (file ? ", file" : ", buffer") + (held ? ", open and holding bytes" : ", closed");
                QTest::newRow(name.constData()) << cutOff << file << held;
            }
        }
    }
}

void tst_QRestResponseBody::retryStartsWhereTheFirstAttemptStarted()
{
    QFETCH(bool, cutOff);
    QFETCH(bool, file);
    QFETCH(bool, held);

    // The counter n is 0 for the first request, so the retry is the one that gets "good".
    ScriptServer server([cutOff](int n, const ScriptServer::Request &) {
        if (n > 0)
            return ScriptServer::head(200, 4) + "good";
        // The head announces 3000 bytes and 1500 follow, so a successful status is already in and
        // bytes may have reached the device when the attempt breaks.
        if (cutOff)
            return ScriptServer::head(200, 3000) + FaultServer::body(1500);
        return ScriptServer::head(500, 4000) + FaultServer::body(4000);
    });
    Target target(file);
    // The device is handed over open and positioned behind these five bytes, so a retry has to go
    // back to position 5. Going back to 0 would lose them, and not going back would leave bytes of
    // the first attempt in front of "good".
    if (held)
        target.hold("held:", true);

    QRestClient client("");
    retryOnce(client);
    QRestRequest request(QRestRequest::GET, server.url("/page").constData());
    request.setResponseBody(target.device.get(), false);
    const Outcome outcome = settle(client.request(request));
    QVERIFY2(outcome.fulfilled, outcome.message.constData());
    QCOMPARE(server.requests.size(), 2);
    QVERIFY(!target.device->isOpen());
    QCOMPARE(target.contents(), QByteArray(held ? "held:good" : "good"));
}

void tst_QRestResponseBody::retryResumesFromWhatTheDeviceHolds_data()
{
    QTest::addColumn<QString>("first"); // how the first ranged attempt ends
    QTest::addColumn<bool>("file");
    QTest::addColumn<QList<QByteArray>>("ranges");

    // The second range follows from what the first attempt left behind: 1000 held and 300 received
    // make 1300.
    QTest::newRow("cut off mid-body, file") << "cut" << true << QList<QByteArray>{"bytes=1000-", "bytes=1300-"};
    QTest::newRow("cut off mid-body, buffer") << "cut" << false << QList<QByteArray>{"bytes=1000-", "bytes=1300-"};
    // The error page must not be written or counted, so the retry asks from 1000 again.
    QTest::newRow("server error, file") << "500" << true << QList<QByteArray>{"bytes=1000-", "bytes=1000-"};
    // The whole resource starts the file over; cut off, the retry resumes behind what it got.
    QTest::newRow("whole resource cut off, file") << "whole" << true << QList<QByteArray>{"bytes=1000-", "bytes=500-"};
}

// The device holds 1000 of 2000 bytes; the first ranged attempt fails, the retry finishes it.
void tst_QRestResponseBody::retryResumesFromWhatTheDeviceHolds()
{
    QFETCH(QString, first);
    QFETCH(bool, file);
    QFETCH(QList<QByteArray>, ranges);

    const QByteArray whole = FaultServer::body(2000);
    // The script reads first and whole by reference, so both are declared before the server and
    // outlive it.
    ScriptServer server([&](int n, const ScriptServer::Request &request) {
        if (n == 0 && first == QLatin1String("500"))
            return ScriptServer::head(500, 9) + "try again";
        if (n == 0 && first == QLatin1String("whole"))
            return ScriptServer::head(200, whole.size()) + whole.left(500);
        // A start below zero stands for a request without a range, which gets the whole resource.
        const qint64 start = request.rangeStart();
        if (start < 0)
            return ScriptServer::head(200, whole.size()) + whole;
        // From 1000 the rest is 1000 bytes, of which the first attempt gets 300. From 1300 it is
        // 700, sent in full, and 1000 + 300 + 700 gives the 2000 expected.
        const QByteArray rest = whole.mid(start);
        // The first attempt sends 300 of the bytes it announces.
        return ScriptServer::head(206, rest.size(), ScriptServer::contentRange(start, whole.size()))
                + (n == 0 ? rest.left(300) : rest);
    });
    Target target(file);
    // The device is closed again, so the offset has to come from the size of a closed device, for
    // the buffer as well as for the file.
    target.hold(whole.left(1000), false);

    QRestClient client("");
    retryOnce(client);
    QRestRequest request(QRestRequest::GET, server.url("/file").constData());
    request.setResponseBody(target.device.get(), true);
    QCOMPARE(request.attributes().value(QRestRequest::ResumeOffset).toLongLong(), 1000);
    const Outcome outcome = settle(client.request(request));
    QVERIFY2(outcome.fulfilled, outcome.message.constData());
    QList<QByteArray> asked;
    for (const ScriptServer::Request &seen : server.requests)
        asked.append(seen.header("range"));
    // Comparing the whole list checks the order of the ranges and also that exactly two requests
    // were made.
    QCOMPARE(asked, ranges);
    QVERIFY(!target.device->isOpen());
    const QByteArray contents = target.contents();
    QCOMPARE(contents.size(), whole.size());
    // The sizes are compared first because they make a readable failure message. This check then
    // covers the bytes without printing 2000 of them.
    QVERIFY(contents == whole);
}

// The tests need an event loop for the network but no GUI, so this main creates a
// QCoreApplication. The moc file is included because the class with Q_OBJECT is defined in this
// source file.
QTEST_GUILESS_MAIN(tst_QRestResponseBody)
#include "tst_qrestresponsebody.moc"
