// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef SCRIPTSERVER_P_H
#define SCRIPTSERVER_P_H

//
//  W A R N I N G
//  -------------
//
// A helper of the REST client tests, not part of any library.
//

#include "rawhttpserver_p.h"

#include <functional>

// Answers the n-th request it reads (from 0, whatever its path) with the bytes its script gives,
// then closes the connection. The bytes are sent as they are: a head that announces more body
// than follows is a body cut off mid-way.
//
//     ScriptServer server([](int n, const ScriptServer::Request &request) {
//         if (n == 0)
//             return ScriptServer::head(200, 3000) + FaultServer::body(1500); // cut off
//         return ScriptServer::head(200, 4) + "good";
//     });
//     ...
//     QCOMPARE(server.requests.at(1).header("range"), QByteArray("bytes=1500-"));
class ScriptServer : public RawHttpServer
{
public:
    using Script = std::function<QByteArray(int n, const Request &request)>;

    explicit ScriptServer(Script script);

    QByteArray url(const char *path) const { return baseUrl() + path; }

    // A Content-Range header line for the bytes from `from` to the end of `total`.
    static QByteArray contentRange(qint64 from, qint64 total);

protected:
    void answer(QTcpSocket *socket, const Request &request) override;

private:
    Script script;
};

#endif // SCRIPTSERVER_P_H
