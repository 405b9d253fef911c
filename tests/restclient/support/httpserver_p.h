// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef HTTPSERVER_P_H
#define HTTPSERVER_P_H

//
//  W A R N I N G
//  -------------
//
// A helper of the REST client tests, not part of any library.
//

#include "rawhttpserver_p.h"

// Answers every request on 127.0.0.1 with one fixed status and body, and keeps what it received.
class HttpServer : public RawHttpServer
{
public:
    explicit HttpServer(int status = 200, QByteArray body = {});

    QByteArray url(const char *path) const { return baseUrl() + path; }

    // Each request as it came: request line, headers and body.
    QList<QByteArray> received;
    int status;
    QByteArray body;

protected:
    void answer(QTcpSocket *socket, const Request &request) override;
};

#endif // HTTPSERVER_P_H
