// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef FAULTSERVER_P_H
#define FAULTSERVER_P_H

//
//  W A R N I N G
//  -------------
//
// A helper of the REST client tests, not part of any library.
//

#include <QtCore/qbytearray.h>
#include <QtCore/qhash.h>
#include <QtCore/qlist.h>
#include <QtCore/qtimer.h>
#include <QtCore/qurl.h>
#include <QtNetwork/qhostaddress.h>
#include <QtNetwork/qtcpserver.h>
#include <QtNetwork/qtcpsocket.h>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

// An HTTP server on a free port of 127.0.0.1 that misbehaves on purpose, one way per path, and keeps a log of
// every request it received. It runs on the thread that created it, so the test's event loop drives it.
//
//     FaultServer server;
//     QUrl url = server.url("/reset");
//     ...
//     QCOMPARE(server.count("/reset"), 1);
//
// Paths (n, ms: decimal numbers):
//   /status/<code>         that status with the body "status <code>"
//   /delay/<ms>            200 "done" after ms milliseconds
//   /echo                  200 with the raw request (request line, headers, body) as the body
//   /reset                 reads the request, then resets the connection without a byte of answer
//   /close                 reads the request, then closes the connection without a byte of answer
//   /reset-body/<n>        announces 2n bytes, sends n, then resets the connection
//   /truncated-body/<n>    announces 2n bytes, sends n, then closes the connection
//   /truncated-headers     half a header line, then closes the connection
//   /malformed             a status line that is no HTTP
//   /garbage               binary bytes instead of a response
//   /bad-chunked           a chunked body that ends inside its first chunk
//   /bad-gzip              a body announced as gzip that is not
//   /trickle/<n>/<ms>      announces n bytes and sends one every ms milliseconds
//   /bytes/<n>             200 with n bytes of body(n), whatever Range the request carries
//   /range/<n>             body(n), honouring "Range: bytes=<from>-" with 206 and a right Content-Range
//   /bad-range/<n>         for a ranged request: 206 with the part from offset 0 and a Content-Range that says so
// Any other path gets 404. Every answer closes the connection.
//
// New paths may be added; the ones above keep their behaviour.
class FaultServer : public QTcpServer
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;     // without the query
        QByteArray target;   // as in the request line, query included
        QList<std::pair<QByteArray, QByteArray>> headers; // names in lower case
        QByteArray body;

        QByteArray header(const QByteArray &name) const
        {
            for (const auto &header : headers) {
                if (header.first == name)
                    return header.second;
            }
            return QByteArray();
        }
    };

    FaultServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    buffers.remove(socket);
                    socket->deleteLater();
                });
            }
        });
    }

    QUrl url(const char *path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(QString::fromUtf8(path)));
    }

    // A port of 127.0.0.1 that nobody listens on: connecting to it is refused.
    static QUrl refusedUrl(const char *path)
    {
        quint16 port = 0;
        {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            port = probe.serverPort();
        }
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QString::fromUtf8(path)));
    }

    // The n bytes that /bytes/<n> and /range/<n> serve: 'a' to 'z', over and over.
    static QByteArray body(qsizetype n)
    {
        QByteArray bytes(n, Qt::Uninitialized);
        for (qsizetype i = 0; i < n; ++i)
            bytes[i] = char('a' + i % 26);
        return bytes;
    }

    // How many requests came in for path (without query).
    int count(const QByteArray &path) const
    {
        int n = 0;
        for (const Request &request : requests)
            n += request.path == path ? 1 : 0;
        return n;
    }

    QList<Request> requests;

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request request;
        qsizetype length = 0;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        request.path = request.target.left(request.target.indexOf('?') < 0 ? request.target.size()
                                                                             : request.target.indexOf('?'));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            request.headers.append({ name, value });
            if (name == "content-length")
                length = value.toLongLong();
        }
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        const QByteArray raw = buffer.left(end + 4 + length);
        buffers.remove(socket);
        disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        requests.append(request);
        answer(socket, request, raw);
    }

    static QByteArray head(int status, qint64 length, const QByteArray &extra = {})
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Length: " + QByteArray::number(length)
                + "\r\nConnection: close\r\n" + extra + "\r\n";
    }

    static void reply(QTcpSocket *socket, int status, const QByteArray &body, const QByteArray &extra = {})
    {
        socket->write(head(status, body.size(), extra) + body);
        socket->disconnectFromHost();
    }

    // An RST instead of the orderly close: the peer sees "connection reset".
    static void reset(QTcpSocket *socket)
    {
        socket->flush();
#ifdef Q_OS_UNIX
        const linger option { 1, 0 };
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &option, sizeof option);
#endif
        socket->abort();
    }

    static qint64 rangeStart(const Request &request)
    {
        const QByteArray range = request.header("range");
        if (!range.startsWith("bytes="))
            return -1;
        return range.mid(6, range.indexOf('-') - 6).toLongLong();
    }

    void answer(QTcpSocket *socket, const Request &request, const QByteArray &raw)
    {
        const QList<QByteArray> parts = request.path.mid(1).split('/');
        const QByteArray &kind = parts.value(0);
        const qint64 n = parts.value(1).toLongLong();

        if (kind == "status") {
            reply(socket, int(n), "status " + parts.value(1));
        } else if (kind == "delay") {
            QTimer::singleShot(int(n), socket, [socket] { reply(socket, 200, "done"); });
        } else if (kind == "echo") {
            reply(socket, 200, raw);
        } else if (kind == "reset") {
            reset(socket);
        } else if (kind == "close") {
            socket->disconnectFromHost();
        } else if (kind == "reset-body" || kind == "truncated-body") {
            socket->write(head(200, 2 * n) + body(n));
            if (kind == "reset-body") {
                // Let the head and the first half leave before the reset.
                QTimer::singleShot(50, socket, [socket] { reset(socket); });
            } else {
                socket->disconnectFromHost();
            }
        } else if (kind == "truncated-headers") {
            socket->write("HTTP/1.1 200 OK\r\nContent-Len");
            socket->disconnectFromHost();
        } else if (kind == "malformed") {
            socket->write("HTTP/1.1 abc def\r\n\r\nnot a response");
            socket->disconnectFromHost();
        } else if (kind == "garbage") {
            static const char bytes[] = "\x00\xff\x13\x37 no http here\r\n\r\n";
            socket->write(bytes, sizeof bytes - 1);
            socket->disconnectFromHost();
        } else if (kind == "bad-chunked") {
            socket->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                          "10\r\nabc");
            socket->disconnectFromHost();
        } else if (kind == "bad-gzip") {
            reply(socket, 200, "this is not gzip at all", "Content-Encoding: gzip\r\n");
        } else if (kind == "trickle") {
            const int interval = parts.value(2).toInt();
            socket->write(head(200, n));
            auto *timer = new QTimer(socket);
            auto sent = std::make_shared<qint64>(0);
            connect(timer, &QTimer::timeout, socket, [socket, timer, sent, n] {
                if (*sent >= n) {
                    timer->stop();
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(QByteArray(1, char('a' + *sent % 26)));
                ++*sent;
            });
            timer->start(interval);
        } else if (kind == "bytes") {
            reply(socket, 200, body(n));
        } else if (kind == "range" || kind == "bad-range") {
            const QByteArray whole = body(n);
            const qint64 start = rangeStart(request);
            if (start < 0 || start >= n) {
                reply(socket, 200, whole);
            } else {
                const qint64 from = kind == "range" ? start : 0;
                reply(socket, 206, whole.mid(from),
                      "Content-Range: bytes " + QByteArray::number(from) + '-' + QByteArray::number(n - 1) + '/'
                              + QByteArray::number(n) + "\r\n");
            }
        } else {
            reply(socket, 404, "no such path");
        }
    }

    QHash<QTcpSocket *, QByteArray> buffers;
};

#endif // FAULTSERVER_P_H
