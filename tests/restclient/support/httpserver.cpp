// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "httpserver_p.h"

// Logs each request's raw bytes before replying, so received already holds the request when the
// client sees the answer.
HttpServer::HttpServer(int status, QByteArray body)
    : status(status),
      body(std::move(body))
{
}

void HttpServer::answer(QTcpSocket *socket, const Request &request)
{
    received.append(request.raw);
    reply(socket, status, body);
}
