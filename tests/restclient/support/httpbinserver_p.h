// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef HTTPBINSERVER_P_H
#define HTTPBINSERVER_P_H

//
//  W A R N I N G
//  -------------
//
// A helper of the REST client tests, not part of any library.
//

#include <QtCore/qprocess.h>
#include <QtCore/qurl.h>

// Debian's httpbin on a free port of 127.0.0.1, for as long as the object lives.
//
// The server runs threaded (slow endpoints such as /delay/N do not block others), prints its port once bound,
// and quits by itself when its standard input closes, so a test that crashes leaves no server behind.
//
//     HttpbinServer httpbin;
//     if (!httpbin.start())
//         QFAIL(qPrintable(httpbin.errorString()));
//     QUrl url = httpbin.url("/get");
class HttpbinServer
{
public:
    HttpbinServer() = default;
    HttpbinServer(const HttpbinServer &) = delete;
    HttpbinServer &operator=(const HttpbinServer &) = delete;
    ~HttpbinServer() { stop(); }

    // Starts the server and waits until it accepts connections; false with errorString() set if it did not.
    bool start(int timeoutMs = 20000);
    void stop();

    quint16 serverPort() const { return quint16(port); }

    // path may hold a query: url("/anything/a?b=1").
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
    }
    QUrl url(const char *path) const { return url(QString::fromUtf8(path)); }

    QString errorString() const { return error; }

private:
    bool fail(const QString &text);

    QProcess process;
    QString error;
    int port = 0;
};

#endif // HTTPBINSERVER_P_H
