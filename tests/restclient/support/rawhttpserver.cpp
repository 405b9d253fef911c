// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "rawhttpserver_p.h"

#include <QtNetwork/qhostaddress.h>
#include <QtNetwork/qtcpsocket.h>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

QUrlQuery RawHttpServer::Request::query() const
{
    const qsizetype question = target.indexOf('?');
    return QUrlQuery(question < 0 ? QString() : QString::fromUtf8(target.mid(question + 1)));
}

QByteArray RawHttpServer::Request::segment(qsizetype i) const
{
    return path.mid(1).split('/').value(i);
}

qint64 RawHttpServer::Request::rangeStart() const
{
    const QByteArray range = header("range");
    if (!range.startsWith("bytes="))
        return -1;
    return range.mid(6, range.indexOf('-') - 6).toLongLong();
}

RawHttpServer::RawHttpServer()
{
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = nextPendingConnection()) {
            ++accepted;
            // What the connection has read so far lives in its readyRead handler, which goes with
            // the socket: a later socket, even at the same address, starts empty.
            connect(socket, &QTcpSocket::readyRead, socket,
                    [this, socket, buffer = QByteArray()]() mutable { read(socket, buffer); });
            connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                ++closed;
                socket->deleteLater();
            });
        }
    });
}

RawHttpServer::~RawHttpServer()
{
    // The sockets are children, which ~QObject would delete only after the log and the routes
    // are gone, and a socket that goes still signals its handlers on the way.
    close();
    const QList<QTcpSocket *> sockets = findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly);
    for (QTcpSocket *socket : sockets) {
        socket->disconnect();
        delete socket;
    }
}

QByteArray RawHttpServer::baseUrl() const
{
    return "http://127.0.0.1:" + QByteArray::number(serverPort());
}

int RawHttpServer::count(const QByteArray &path) const
{
    int n = 0;
    for (const Request &request : requests)
        n += request.path == path ? 1 : 0;
    return n;
}

QByteArray RawHttpServer::head(int status, qint64 length, const QByteArray &extraHeaders)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Length: " + QByteArray::number(length)
            + "\r\nConnection: close\r\n" + extraHeaders + "\r\n";
}

void RawHttpServer::reply(QTcpSocket *socket, int status, const QByteArray &body, const QByteArray &extraHeaders)
{
    socket->write(head(status, body.size(), extraHeaders) + body);
    socket->disconnectFromHost();
}

void RawHttpServer::reset(QTcpSocket *socket)
{
    socket->flush();
#ifdef Q_OS_UNIX
    const linger option{1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &option, sizeof option);
#endif
    socket->abort();
}

void RawHttpServer::route(const QByteArray &name, Route route)
{
    routes.insert(name, std::move(route));
}

void RawHttpServer::answer(QTcpSocket *socket, const Request &request)
{
    const auto found = routes.constFind(request.segment(0));
    if (found != routes.cend())
        found.value()(socket, request);
    else
        reply(socket, 404, "no such path");
}

void RawHttpServer::read(QTcpSocket *socket, QByteArray &buffer)
{
    buffer += socket->readAll();
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        const qsizetype question = request.target.indexOf('?');
        request.path = question < 0 ? request.target : request.target.left(question);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = lines.at(i).left(colon).trimmed().toLower();
            const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
            QByteArray &stored = request.headers[name];
            stored = stored.isNull() ? value : stored + ", " + value;
        }
        const qsizetype length = request.headers.value("content-length").toLongLong();
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        request.raw = buffer.left(end + 4 + length);
        buffer.remove(0, end + 4 + length);
        requests.append(request);
        answer(socket, request);
    }
}
