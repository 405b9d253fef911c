// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef RAWHTTPSERVER_P_H
#define RAWHTTPSERVER_P_H

//
//  W A R N I N G
//  -------------
//
// A helper of the REST client tests, not part of any library.
//

#include <QtCore/qbytearray.h>
#include <QtCore/qhash.h>
#include <QtCore/qlist.h>
#include <QtCore/qurlquery.h>
#include <QtNetwork/qtcpserver.h>

#include <functional>

class QTcpSocket;

// An HTTP/1.1 server on a free port of 127.0.0.1, written on raw sockets so that it can answer
// anything at all, and keeping a log of every request it read. It runs on the thread that created
// it, so the test's event loop drives it. What a connection has read so far belongs to its socket
// and goes with it.
//
// A subclass answers through routes, one function per first path segment:
//
//     route("status", [](QTcpSocket *socket, const Request &request) {
//         reply(socket, request.segment(1).toInt(), "status " + request.segment(1));
//     });
//
// or overrides answer() to take every request itself.
class RawHttpServer : public QTcpServer
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray target; // as in the request line, query included
        QByteArray path;   // the target without its query
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        QByteArray raw; // request line, headers and body as they came

        QByteArray header(const QByteArray &name) const { return headers.value(name); }
        QUrlQuery query() const;
        // Segment i of the path: "/a/b" has "a" at 0 and "b" at 1; empty past the end.
        QByteArray segment(qsizetype i) const;
        // The start of a "Range: bytes=<start>-" header; -1 without one.
        qint64 rangeStart() const;
    };

    using Route = std::function<void(QTcpSocket *socket, const Request &request)>;

    RawHttpServer();
    ~RawHttpServer() override;

    // "http://127.0.0.1:<port>", without a slash at the end.
    QByteArray baseUrl() const;

    // How many requests came in for path (without query).
    int count(const QByteArray &path) const;

    // Connections accepted and not yet closed by either side.
    int openConnections() const { return accepted - closed; }

    QList<Request> requests;

    // The head of a response that closes the connection after it.
    static QByteArray head(int status, qint64 length, const QByteArray &extraHeaders = {});
    // Sends a whole response, then closes the connection.
    static void reply(QTcpSocket *socket, int status, const QByteArray &body, const QByteArray &extraHeaders = {});
    // An RST instead of the orderly close: the peer sees "connection reset".
    static void reset(QTcpSocket *socket);

protected:
    // Requests whose first path segment is name go to route.
    void route(const QByteArray &name, Route route);

    // Called for each request once it is read whole and logged. By default: its route, or 404.
    virtual void answer(QTcpSocket *socket, const Request &request);

private:
    void read(QTcpSocket *socket, QByteArray &buffer);

    QHash<QByteArray, Route> routes;
    int accepted = 0;
    int closed = 0;
};

#endif // RAWHTTPSERVER_P_H
