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

#include "rawhttpserver_p.h"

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

    A test may replace the router with its own; a new path is one more line in users().
*/
class ApiServer : public RawHttpServer
{
public:
    struct Response
    {
        int status = 200;
        QByteArray body;
        int delayMs = 0;
    };

    ApiServer();

    // The log under the name the service tests know it by.
    const QList<Request> &received = requests;
    std::function<Response(const Request &)> router;
    int failures = 0;
    int delayMs = 0;

    Response users(const Request &request);

protected:
    void answer(QTcpSocket *socket, const Request &request) override;
};

#endif // APISERVER_P_H
