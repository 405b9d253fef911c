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

#include "rawhttpserver_p.h"

#include <QtCore/qurl.h>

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
//   /not-http              an answer that does not even begin with "HTTP/"
//   /garbage               binary bytes instead of a response
//   /bad-chunked           a chunked body that ends inside its first chunk
//   /bad-gzip              a body announced as gzip that is not
//   /trickle/<n>/<ms>      announces n bytes and sends one every ms milliseconds
//   /endless               200 without a length, then bytes for as long as the peer reads
//   /bytes/<n>             200 with n bytes of body(n), whatever Range the request carries
//   /range/<n>             body(n), honouring "Range: bytes=<from>-" with 206 and a right Content-Range
//   /bad-range/<n>         for a ranged request: 206 with the part from offset 0 and a Content-Range that says so
// Any other path gets 404. Every answer closes the connection. Further segments after the ones named
// are ignored, so /status/500/a and /status/500/b count apart.
//
// New paths may be added, one route() each in the constructor; the ones above keep their behaviour.
class FaultServer : public RawHttpServer
{
public:
    FaultServer();

    QUrl url(const char *path) const;

    // A port of 127.0.0.1 that nobody listens on: connecting to it is refused.
    static QUrl refusedUrl(const char *path);

    // The n bytes that /bytes/<n> and /range/<n> serve, as httpbin's /range/<n> does: 'a' to 'z', over and over.
    static QByteArray body(qsizetype n);
};

#endif // FAULTSERVER_P_H
