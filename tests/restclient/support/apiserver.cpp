// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "apiserver_p.h"

#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qtimer.h>
#include <QtNetwork/qtcpsocket.h>

namespace {

// Turns each request into a JSON answer in two steps: answer() hands it to whatever router holds,
// then writes the returned Response with its length. The constructor points router at users(), so
// replacing it changes the paths but keeps the framing and the delay. Both failures and delayMs
// are read while a request is handled, so a test sets them beforehand.
QByteArray user(int id, const QByteArray &name)
{
    return R"({"id":)" + QByteArray::number(id) + R"(,"name":")" + name + R"("})";
}

} // namespace

ApiServer::ApiServer()
    : router([this](const Request &request) { return users(request); })
{
}

ApiServer::Response ApiServer::users(const Request &request)
{
    const QByteArray &path = request.path;
    if (request.method == "GET" && path.startsWith("/users/")) {
        // "/users/" is seven characters long, so "/users/42" gives 42; an id that is not a number
        // becomes 0.
        const int id = path.mid(7).toInt();
        return {200, user(id, "user" + QByteArray::number(id))};
    }
    if (request.method == "GET" && path == "/users") {
        const QByteArray name = request.query().queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded).toUtf8();
        return {200, "[" + user(1, name) + "," + user(2, name) + "]"};
    }
    if (request.method == "POST" && path == "/users") {
        // A body that is no JSON object parses to an empty one, so the answer is then just
        // {"id":100}. An id the client sent is replaced.
        QJsonObject object = QJsonDocument::fromJson(request.body).object();
        object.insert(QStringLiteral("id"), 100);
        return {201, QJsonDocument(object).toJson(QJsonDocument::Compact)};
    }
    if (request.method == "DELETE" && path.startsWith("/users/"))
        return {204, {}};
    if (path == "/flaky") {
        // With failures at 2, two requests get 500 and the third gets 200; the count then stays at
        // 0.
        if (failures > 0) {
            --failures;
            return {500, R"({"error":"try again"})"};
        }
        return {200, user(0, "flaky")};
    }
    if (path == "/slow")
        return {200, user(0, "slow"), delayMs};
    return {404, R"({"error":"not found"})"};
}

void ApiServer::answer(QTcpSocket *socket, const Request &request)
{
    const Response response = router(request);
    const QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status)
            + " Status\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(response.body.size())
            + "\r\n\r\n" + response.body;
    // The socket is the timer's context, so a peer that leaves early cancels the write instead of
    // leaving a dangling pointer.
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, socket, [socket, reply] { socket->write(reply); });
    else
        socket->write(reply);
}
