// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "scriptserver_p.h"

#include <QtNetwork/qtcpsocket.h>

ScriptServer::ScriptServer(Script script)
    : script(std::move(script))
{
}

QByteArray ScriptServer::contentRange(qint64 from, qint64 total)
{
    return "Content-Range: bytes " + QByteArray::number(from) + '-' + QByteArray::number(total - 1) + '/'
            + QByteArray::number(total) + "\r\n";
}

void ScriptServer::answer(QTcpSocket *socket, const Request &request)
{
    // The request is in the log already: its index there is its number.
    socket->write(script(int(requests.size()) - 1, request));
    socket->disconnectFromHost();
}
