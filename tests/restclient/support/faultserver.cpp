// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "faultserver_p.h"

#include <QtCore/qtimer.h>
#include <QtNetwork/qhostaddress.h>
#include <QtNetwork/qtcpsocket.h>

#include <memory>

namespace {

// Registers one handler per first path segment, and each handler writes its own kind of broken or
// unusual answer straight to the socket. Segment 0 is the route name, so arguments start at
// segment 1 and are read through number(), which gives 0 for text that is no number. Handlers that
// answer later hang their timers on the socket, so the work ends when the connection object is
// destroyed.
qint64 number(const RawHttpServer::Request &request, qsizetype segment)
{
    return request.segment(segment).toLongLong();
}

// Writes raw bytes, whatever they are, then closes.
void sendRaw(QTcpSocket *socket, const QByteArray &bytes)
{
    socket->write(bytes);
    // Closes only after the pending bytes are written, so the peer gets all of them before the end
    // of the stream.
    socket->disconnectFromHost();
}

} // namespace

FaultServer::FaultServer()
{
    route("status", [](QTcpSocket *socket, const Request &request) {
        reply(socket, int(number(request, 1)), "status " + request.segment(1));
    });
    route("delay", [](QTcpSocket *socket, const Request &request) {
        QTimer::singleShot(int(number(request, 1)), socket, [socket] { reply(socket, 200, "done"); });
    });
    route("echo", [](QTcpSocket *socket, const Request &request) { reply(socket, 200, request.raw); });
    route("reset", [](QTcpSocket *socket, const Request &) { reset(socket); });
    route("close", [](QTcpSocket *socket, const Request &) { socket->disconnectFromHost(); });
    route("reset-body", [](QTcpSocket *socket, const Request &request) {
        const qint64 n = number(request, 1);
        // For n = 5 the head promises 10 bytes and 5 follow, so the client is still waiting for
        // the rest when the reset comes.
        socket->write(head(200, 2 * n) + body(n));
        // Let the head and the first half leave before the reset.
        QTimer::singleShot(50, socket, [socket] { reset(socket); });
    });
    route("truncated-body", [](QTcpSocket *socket, const Request &request) {
        const qint64 n = number(request, 1);
        sendRaw(socket, head(200, 2 * n) + body(n));
    });
    route("truncated-headers",
          [](QTcpSocket *socket, const Request &) { sendRaw(socket, "HTTP/1.1 200 OK\r\nContent-Len"); });
    route("malformed", [](QTcpSocket *socket, const Request &) {
        sendRaw(socket, "HTTP/1.1 abc def\r\n\r\nnot a response");
    });
    route("not-http", [](QTcpSocket *socket, const Request &) { sendRaw(socket, "HTP/9 what\r\n\r\n"); });
    route("garbage", [](QTcpSocket *socket, const Request &) {
        static const char bytes[] = "\x00\xff\x13\x37 no http here\r\n\r\n";
        // The first byte is a NUL, so the length has to be given: taken as a C string the data
        // would be empty. The -1 drops the terminator the compiler adds.
        sendRaw(socket, QByteArray(bytes, sizeof bytes - 1));
    });
    route("bad-chunked", [](QTcpSocket *socket, const Request &) {
        // Chunk sizes are hexadecimal: "10" promises 16 bytes, and only 3 arrive before the close.
        sendRaw(socket, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n10\r\nabc");
    });
    route("bad-gzip", [](QTcpSocket *socket, const Request &) {
        reply(socket, 200, "this is not gzip at all", "Content-Encoding: gzip\r\n");
    });
    route("trickle", [](QTcpSocket *socket, const Request &request) {
        const qint64 n = number(request, 1);
        socket->write(head(200, n));
        auto *timer = new QTimer(socket);
        // Shared because the handler returns before the first tick; the count lives as long as the
        // connected lambda.
        auto sent = std::make_shared<qint64>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, n] {
            // Tested before writing, so the close comes one tick after the last byte: for n = 3,
            // ticks 1 to 3 send "a", "b", "c" and tick 4 closes.
            if (*sent >= n) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(QByteArray(1, char('a' + *sent % 26)));
            ++*sent;
        });
        timer->start(int(number(request, 2)));
    });
    route("endless", [](QTcpSocket *socket, const Request &) {
        socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        // Tops the send buffer up whenever the peer has taken some; the timer dies with the socket.
        auto *pump = new QTimer(socket);
        QObject::connect(pump, &QTimer::timeout, socket, [socket] {
            // Adds 64 KiB only while less than 1 MiB is waiting, so a peer that stops reading
            // cannot make the buffer grow without bound.
            if (socket->bytesToWrite() < 1 << 20)
                socket->write(QByteArray(64 * 1024, 'x'));
        });
        pump->start(1);
    });
    route("bytes", [](QTcpSocket *socket, const Request &request) { reply(socket, 200, body(number(request, 1))); });
    const auto ranged = [](QTcpSocket *socket, const Request &request) {
        const qint64 n = number(request, 1);
        const QByteArray whole = body(n);
        const qint64 start = request.rangeStart();
        // A start that is negative or not below n gets the whole body with 200; for n = 10 the
        // last start served as a range is 9.
        if (start < 0 || start >= n) {
            reply(socket, 200, whole);
            return;
        }
        // With n = 10 and a start of 4, "range" sends the 6 bytes "efghij" as "bytes 4-9/10",
        // while "bad-range" ignores the start and sends all 10 as "bytes 0-9/10".
        const qint64 from = request.segment(0) == "range" ? start : 0;
        reply(socket, 206, whole.mid(from),
              "Content-Range: bytes " + QByteArray::number(from) + '-' + QByteArray::number(n - 1) + '/'
                      + QByteArray::number(n) + "\r\n");
    };
    route("range", ranged);
    route("bad-range", ranged);
}

QUrl FaultServer::url(const char *path) const
{
    return QUrl(QString::fromUtf8(baseUrl() + path));
}

QUrl FaultServer::refusedUrl(const char *path)
{
    quint16 port = 0;
    {
        // Listening on port 0 makes the system pick a free port. The number is read before the
        // inner scope ends, since the probe's destructor stops listening and leaves the port
        // unused.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QString::fromUtf8(path)));
}

QByteArray FaultServer::body(qsizetype n)
{
    // Left uninitialized because the loop sets every byte; n = 28 gives "a" to "z" and then "ab".
    QByteArray bytes(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}
