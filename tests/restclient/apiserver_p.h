// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef APISERVER_P_H
#define APISERVER_P_H

//
//  W A R N I N G
//  -------------
//
// A helper of the REST client tests and examples, not part of any library.
//

#include <QtCore/qhash.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qlist.h>
#include <QtCore/qtimer.h>
#include <QtCore/qurlquery.h>
#include <QtNetwork/qhostaddress.h>
#include <QtNetwork/qtcpserver.h>
#include <QtNetwork/qtcpsocket.h>

#include <functional>

/*
    A small JSON users API on a free port of 127.0.0.1, with keep-alive, which keeps every
    request it received:

        GET    /users/{id}        {"id":id,"name":"user<id>"}
        GET    /users?name=N      [{"id":1,"name":N},{"id":2,"name":N}]
        POST   /users             the JSON body with "id":100 added, status 201
        DELETE /users/{id}        204, no body
        GET    /flaky             500 for the first `failures` requests, then {"id":0,"name":"flaky"}
        GET    /slow              {"id":0,"name":"slow"} after `delayMs` milliseconds
        anything else             404

    A test may replace the router with its own.
*/
class ApiServer : public QTcpServer
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray target;
        // A header sent twice keeps its last value, since insert() replaces the earlier one.
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        QByteArray path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
        // The + 1 steps over the '?'. A target without one makes mid() start past the end, which
        // gives an empty query.
        QUrlQuery query() const { return QUrlQuery(QString::fromUtf8(target.mid(path().size() + 1))); }
    };
    struct Response
    {
        int status = 200;
        QByteArray body;
        int delayMs = 0;
    };

    ApiServer()
    {
        // Port 0 lets the system pick a free port, which baseUrl() then reads back through
        // serverPort().
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied each time.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    buffers.remove(socket);
                    socket->deleteLater();
                });
            }
        });
        // The default router reads failures and delayMs when a request arrives, so a test may set
        // them after construction.
        router = [this](const Request &request) { return users(request); };
    }
    ~ApiServer() override
    {
        // The sockets are children, which ~QObject would delete after the buffers are gone.
        const QList<QTcpSocket *> sockets = findChildren<QTcpSocket *>();
        for (QTcpSocket *socket : sockets) {
            // Deleting a connected socket can emit disconnected, whose handler would call
            // deleteLater() on a socket already being destroyed. Both handlers have the socket as
            // context, so disconnect(socket) is the call that cuts them off.
            socket->disconnect(this);
            socket->disconnect(socket);
            delete socket;
        }
    }

    QByteArray baseUrl() const { return "http://127.0.0.1:" + QByteArray::number(serverPort()); }

    // A request is added once its whole body has arrived and before the router runs, so a router
    // finds the current request last in this list.
    QList<Request> received;
    std::function<Response(const Request &)> router;
    // Counts down with each failing answer: with 2, the first two requests to /flaky get 500 and
    // the third gets 200. Set it again for another round.
    int failures = 0;
    int delayMs = 0;

    Response users(const Request &request)
    {
        const QByteArray path = request.path();
        if (request.method == "GET" && path.startsWith("/users/")) {
            // "/users/" has 7 characters, so "/users/42" leaves "42". Text that is not a number
            // becomes id 0 and still gets a 200.
            const int id = path.mid(7).toInt();
            return {200, user(id, "user" + QByteArray::number(id))};
        }
        if (request.method == "GET" && path == "/users") {
            // Full decoding turns "a%26b" into "a&b".
            const QByteArray name = request.query().queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded).toUtf8();
            return {200, "[" + user(1, name) + "," + user(2, name) + "]"};
        }
        if (request.method == "POST" && path == "/users") {
            // A body that is not a JSON object yields an empty object, so the reply is then just
            // {"id":100}. An id sent by the client is overwritten.
            QJsonObject object = QJsonDocument::fromJson(request.body).object();
            object.insert(QStringLiteral("id"), 100);
            return {201, QJsonDocument(object).toJson(QJsonDocument::Compact)};
        }
        if (request.method == "DELETE" && path.startsWith("/users/"))
            return {204, {}};
        if (path == "/flaky") {
            if (failures > 0) {
                --failures;
                return {500, R"({"error":"try again"})"};
            }
            return {200, user(0, "flaky")};
        }
        // The delay is copied into the response, so changing delayMs later does not affect a reply
        // already waiting.
        if (path == "/slow")
            return {200, user(0, "slow"), delayMs};
        return {404, R"({"error":"not found"})"};
    }

private:
    static QByteArray user(int id, const QByteArray &name)
    {
        return R"({"id":)" + QByteArray::number(id) + R"(,"name":")" + name + R"("})";
    }

    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = buffers[socket];
        buffer += socket->readAll();
        // TCP keeps no message borders: the buffer may hold part of a request or several. The loop
        // serves each complete one and returns when the rest is unfinished, leaving those bytes
        // for the next readyRead.
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Request request;
            // Splitting at '\n' leaves a '\r' on the lines, which the trimmed() calls remove.
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
            request.method = start.value(0);
            request.target = start.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines.at(i).indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
            }
            const qsizetype length = request.headers.value("content-length").toLongLong();
            // The 4 is the blank line's "\r\n\r\n". With end at 60 and a Content-Length of 14, 78
            // bytes are needed. Until then nothing is removed, and the head is parsed anew on the
            // next call. A missing Content-Length counts as 0.
            if (buffer.size() < end + 4 + length)
                return;
            request.body = buffer.mid(end + 4, length);
            // Only this request is cut off, so a following one starts at offset 0.
            buffer.remove(0, end + 4 + length);
            received.append(request);
            const Response response = router(request);
            // The connection stays open after a reply, so the client relies on Content-Length to
            // find the end of the body.
            const QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status)
                    + " Status\r\nContent-Type: application/json\r\nContent-Length: "
                    + QByteArray::number(response.body.size()) + "\r\n\r\n" + response.body;
            if (response.delayMs > 0) {
                // With the socket as context, the timer's call is dropped if the socket is deleted
                // first. The reply is captured by value because it must outlive this function.
                QTimer::singleShot(response.delayMs, socket, [socket, reply] { socket->write(reply); });
            } else {
                socket->write(reply);
            }
        }
    }

    // Bytes not yet consumed, per connection. The entry appears on the first read and goes when
    // the socket disconnects.
    QHash<QTcpSocket *, QByteArray> buffers;
};

#endif // APISERVER_P_H
