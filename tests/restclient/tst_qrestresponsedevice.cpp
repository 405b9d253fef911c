// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include <qrestclient.h>
#include <qrestexception.h>
#include <qrestrequest.h>
#include <qrestretryinterceptor.h>

#include <QtCore/qbuffer.h>
#include <QtCore/qtemporarydir.h>
#include <QtNetwork/qhostaddress.h>
#include <QtNetwork/qtcpserver.h>
#include <QtNetwork/qtcpsocket.h>
#include <QtTest>

#include <functional>
#include <memory>

// What a response device holds after failed replies, retries and resumed downloads.

namespace {

// Answers the n-th request (from 0) with what the script gives for it and the start of its
// "Range: bytes=<start>-" header (-1 without one), then closes the connection. An answer that
// announces more body than it carries is a body cut off mid-way. Keeps each request's Range.
class ScriptServer : public QTcpServer
{
public:
    using Script = std::function<QByteArray(int n, qint64 rangeStart)>;

    // Server and client run on one thread, so nothing is accepted or answered until the event loop
    // spins, which happens while settle() waits. What the script captures by reference has to
    // outlive the server.
    explicit ScriptServer(Script script)
        : script(std::move(script))
    {
        // Port 0 lets the system pick a free port; url() reads it back through serverPort(), so it
        // is right only after this call.
        listen(QHostAddress::LocalHost, 0);
        // One newConnection can stand for several waiting sockets, hence the loop until
        // nextPendingConnection() gives null.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QByteArray url(const char *path) const { return "http://127.0.0.1:" + QByteArray::number(serverPort()) + path; }

    // A negative announced length means the true body size. answer(200, alphabet(1500), 3000)
    // promises 3000 bytes and carries 1500, so the close comes mid-body. The extra text must be
    // whole header lines, each ending in CRLF, because the blank line that ends the headers
    // follows it directly.
    static QByteArray answer(int status, const QByteArray &body, qint64 announced = -1, const QByteArray &extra = {})
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Length: "
                + QByteArray::number(announced < 0 ? body.size() : announced) + "\r\nConnection: close\r\n" + extra
                + "\r\n" + body;
    }

    // The last position is inclusive: contentRange(1000, 2000) gives "bytes 1000-1999/2000".
    static QByteArray contentRange(qint64 from, qint64 total)
    {
        return "Content-Range: bytes " + QByteArray::number(from) + '-' + QByteArray::number(total - 1) + '/'
                + QByteArray::number(total) + "\r\n";
    }

    // One entry per answered request, empty when it had no Range header, so the size is also the
    // number of sends.
    QList<QByteArray> ranges;

private:
    void read(QTcpSocket *socket)
    {
        // The headers may arrive in several reads, so the bytes gather per socket until the blank
        // line. This is a reference into the hash and is dead once the entry is removed below.
        QByteArray &buffer = buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        QByteArray range;
        for (const QByteArray &line : buffer.left(end).split('\n')) {
            // Header names are matched in any case. The value starts after the six characters of
            // "range:", and trimmed() also takes off the '\r' that splitting at '\n' leaves.
            if (line.toLower().startsWith("range:"))
                range = line.mid(6).trimmed();
        }
        buffers.remove(socket);
        // One answer per connection: bytes that arrive later must not start a second one.
        disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        // Taken before the append, so the first request is number 0.
        const int n = int(ranges.size());
        ranges.append(range);
        // For "bytes=1000-" the dash is at index 10, so four characters from index 6 are read:
        // 1000.
        const qint64 start = range.startsWith("bytes=") ? range.mid(6, range.indexOf('-') - 6).toLongLong() : -1;
        socket->write(script(n, start));
        // Closes after the pending bytes are written, so the answer still goes out in full.
        socket->disconnectFromHost();
    }

    Script script;
    QHash<QTcpSocket *, QByteArray> buffers;
};

// 'a' to 'z', over and over.
QByteArray alphabet(qsizetype n)
{
    // Left uninitialized because the loop fills each byte. The value depends on the position: byte
    // 1000 is 'm' and byte 1300 is 'a', so a piece written at a wrong offset shows up unless the
    // shift is a multiple of 26.
    QByteArray bytes(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

// How a call ended. While settled is false the other fields keep their defaults, so a code of 0
// means success only together with fulfilled.
struct Outcome
{
    bool settled = false;
    bool fulfilled = false;
    int code = 0;
    QByteArray message;
};

Outcome settle(const QtPromise::QPromise<QByteArray> &promise)
{
    // Shared with the handlers, because the promise may settle after the wait has given up and
    // this function has returned.
    auto outcome = std::make_shared<Outcome>();
    promise
        .then([outcome](const QByteArray &) {
            outcome->settled = true;
            outcome->fulfilled = true;
        })
        .fail([outcome](const QRestException &error) {
            // Only a QRestException is caught here; a rejection of another type leaves settled
            // false and shows up as a time-out.
            outcome->settled = true;
            outcome->code = error.code();
            outcome->message = error.message();
        });
    (void)QTest::qWaitFor([outcome] { return outcome->settled; }, 10000);
    return *outcome;
}

// A buffer or a file in a temporary folder, with what the test put in it before the call.
struct Target
{
    // The device is handed over closed. The buffer writes straight into bytes, and the file is not
    // created until something opens it.
    explicit Target(bool file)
    {
        if (file)
            device.reset(new QFile(dir.filePath(QStringLiteral("body"))));
        else
            device.reset(new QBuffer(&bytes));
    }

    // Puts \a held in the device; \a keepOpen leaves it open for reading and writing at its end.
    void hold(const QByteArray &held, bool keepOpen)
    {
        // There is no Truncate flag, and after the write the position stands behind the held
        // bytes. Closing also flushes a file, so that its size on disk counts them.
        QVERIFY(device->open(QIODevice::ReadWrite));
        QCOMPARE(device->write(held), held.size());
        if (!keepOpen)
            device->close();
    }

    // A file is read through a second handle, so the device should be closed, and thereby flushed,
    // first. "<no file>" tells a file that was never created from an empty one.
    QByteArray contents()
    {
        if (auto *buffer = qobject_cast<QBuffer *>(device.get()))
            return buffer->data();
        QFile file(dir.filePath(QStringLiteral("body")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    }

    // Declared before the device so that it is destroyed after it: the file is closed before its
    // folder is removed, and the buffer goes before its bytes.
    QTemporaryDir dir;
    QByteArray bytes;
    std::unique_ptr<QIODevice> device;
};

} // namespace

class tst_QRestResponseDevice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failedReplyWritesNothing_data();
    void failedReplyWritesNothing();
    void retryStartsWhereTheFirstAttemptStarted_data();
    void retryStartsWhereTheFirstAttemptStarted();
    void retryResumesFromWhatTheDeviceHolds_data();
    void retryResumesFromWhatTheDeviceHolds();
};

void tst_QRestResponseDevice::failedReplyWritesNothing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("file");
    QTest::addColumn<int>("code");

    QTest::newRow("404, buffer") << 404 << false << int(QNetworkReply::ContentNotFoundError);
    QTest::newRow("404, file") << 404 << true << int(QNetworkReply::ContentNotFoundError);
    QTest::newRow("500, buffer") << 500 << false << int(QNetworkReply::InternalServerError);
    QTest::newRow("500, file") << 500 << true << int(QNetworkReply::InternalServerError);
    // The control row: the same path has to write the page when the status is good, or the empty
    // devices of the other rows would prove nothing.
    QTest::newRow("200 is written, buffer") << 200 << false << 0;
}

void tst_QRestResponseDevice::failedReplyWritesNothing()
{
    QFETCH(int, status);
    QFETCH(bool, file);
    QFETCH(int, code);

    const QByteArray page = "status " + QByteArray::number(status) + ' ' + alphabet(4000);
    ScriptServer server([&](int, qint64) { return ScriptServer::answer(status, page); });
    Target target(file);
    QRestClient client("");
    QRestRequest request(QRestRequest::GET, server.url("/page").constData());
    request.setResponseBody(target.device.get(), false);
    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.settled);
    QCOMPARE(outcome.fulfilled, code == 0);
    QCOMPARE(outcome.code, code);
    QVERIFY(!target.device->isOpen());
    // For a failed reply the file must exist and be empty; one that was never created reads as
    // "<no file>" and does not match.
    QCOMPARE(target.contents(), code == 0 ? page : QByteArray());
}

void tst_QRestResponseDevice::retryStartsWhereTheFirstAttemptStarted_data()
{
    QTest::addColumn<bool>("cutOff"); // the first attempt: cut off mid-body, or a 500 page
    QTest::addColumn<bool>("file");
    QTest::addColumn<bool>("held"); // the device is open and holds bytes before the call

    // Three flags give eight rows, so both ways to fail meet both devices in both starting states.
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

void tst_QRestResponseDevice::retryStartsWhereTheFirstAttemptStarted()
{
    QFETCH(bool, cutOff);
    QFETCH(bool, file);
    QFETCH(bool, held);

    ScriptServer server([cutOff](int n, qint64) {
        if (n > 0)
            return ScriptServer::answer(200, "good");
        // Either first answer is far longer than "good", so bytes left over from it would show
        // behind the retry's four.
        return cutOff ? ScriptServer::answer(200, alphabet(1500), 3000) : ScriptServer::answer(500, alphabet(4000));
    });
    Target target(file);
    if (held)
        target.hold("held:", true);

    QRestClient client("");
    auto *retry = new QRestRetryInterceptor;
    // One retry makes the second request the last one, and a zero interval sends it without a
    // pause.
    retry->setTimes(1);
    retry->setInterval(0);
    client.addInterceptor(retry);
    QRestRequest request(QRestRequest::GET, server.url("/page").constData());
    request.setResponseBody(target.device.get(), false);
    const Outcome outcome = settle(client.request(request));
    QVERIFY2(outcome.fulfilled, outcome.message.constData());
    QCOMPARE(server.ranges.size(), 2);
    QVERIFY(!target.device->isOpen());
    // With "held:" in place the first attempt starts at position 5. The retry has to return there,
    // neither to 0 nor to the end of what the failed attempt wrote.
    QCOMPARE(target.contents(), QByteArray(held ? "held:good" : "good"));
}

void tst_QRestResponseDevice::retryResumesFromWhatTheDeviceHolds_data()
{
    QTest::addColumn<QString>("first"); // how the first ranged attempt ends
    QTest::addColumn<bool>("file");
    QTest::addColumn<QList<QByteArray>>("ranges");

    // The second range is the old offset plus what arrived: 1000 + 300 = 1300.
    QTest::newRow("cut off mid-body, file") << "cut" << true << QList<QByteArray>{"bytes=1000-", "bytes=1300-"};
    QTest::newRow("cut off mid-body, buffer") << "cut" << false << QList<QByteArray>{"bytes=1000-", "bytes=1300-"};
    // An error page puts nothing in the file, so the offset stays at 1000.
    QTest::newRow("server error, file") << "500" << true << QList<QByteArray>{"bytes=1000-", "bytes=1000-"};
    // The whole resource starts the file over; cut off, the retry resumes behind what it got.
    QTest::newRow("whole resource cut off, file") << "whole" << true << QList<QByteArray>{"bytes=1000-", "bytes=500-"};
}

// The device holds 1000 of 2000 bytes; the first ranged attempt fails, the retry finishes it.
void tst_QRestResponseDevice::retryResumesFromWhatTheDeviceHolds()
{
    QFETCH(QString, first);
    QFETCH(bool, file);
    QFETCH(QList<QByteArray>, ranges);

    const QByteArray whole = alphabet(2000);
    ScriptServer server([&](int n, qint64 start) {
        if (n == 0 && first == QLatin1String("500"))
            return ScriptServer::answer(500, "try again");
        if (n == 0 && first == QLatin1String("whole"))
            return ScriptServer::answer(200, whole.left(500), whole.size());
        // A request without a Range gets everything, so a retry that forgot to resume still
        // succeeds here and is caught by the comparison of the ranges.
        if (start < 0)
            return ScriptServer::answer(200, whole);
        // From 1300 this is 700 bytes, from 500 it is 1500.
        const QByteArray rest = whole.mid(start);
        // The first attempt sends 300 of the bytes it announces.
        return ScriptServer::answer(206, n == 0 ? rest.left(300) : rest, rest.size(),
                                    ScriptServer::contentRange(start, whole.size()));
    });
    Target target(file);
    target.hold(whole.left(1000), false);

    QRestClient client("");
    auto *retry = new QRestRetryInterceptor;
    retry->setTimes(1);
    retry->setInterval(0);
    client.addInterceptor(retry);
    QRestRequest request(QRestRequest::GET, server.url("/file").constData());
    request.setResponseBody(target.device.get(), true);
    // The offset is fixed when the device is set, from the 1000 bytes it holds at that moment, so
    // hold() has to come first.
    QCOMPARE(request.attributes().value(QRestRequest::ResumeOffset).toLongLong(), 1000);
    const Outcome outcome = settle(client.request(request));
    QVERIFY2(outcome.fulfilled, outcome.message.constData());
    // Compares the number of sends as well as the offset of each.
    QCOMPARE(server.ranges, ranges);
    QVERIFY(!target.device->isOpen());
    const QByteArray contents = target.contents();
    QCOMPARE(contents.size(), whole.size());
    QVERIFY(contents == whole);
}

QTEST_GUILESS_MAIN(tst_QRestResponseDevice)
#include "tst_qrestresponsedevice.moc"
