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

#include <QtCore/qdeadlinetimer.h>
#include <QtCore/qprocess.h>
#include <QtCore/qurl.h>
#include <QtNetwork/qhostaddress.h>
#include <QtNetwork/qtcpsocket.h>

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
    bool start(int timeoutMs = 20000)
    {
        if (port > 0)
            return true;
        static const char script[] = R"PY(
import logging, os, sys, threading
logging.getLogger('werkzeug').setLevel(logging.ERROR)
from werkzeug.serving import make_server
from httpbin import app
server = make_server('127.0.0.1', 0, app, threaded=True)
def watch():
    sys.stdin.read()
    os._exit(0)
threading.Thread(target=watch, daemon=True).start()
print('PORT', server.server_port, flush=True)
server.serve_forever()
)PY";
        process.setProgram(QStringLiteral("/usr/bin/python3"));
        process.setArguments({ QStringLiteral("-c"), QString::fromLatin1(script) });
        process.start();
        if (!process.waitForStarted(timeoutMs))
            return fail(QStringLiteral("cannot run /usr/bin/python3: ") + process.errorString());

        QDeadlineTimer deadline(timeoutMs);
        while (port == 0) {
            if (process.canReadLine()) {
                const QByteArray line = process.readLine().trimmed();
                if (line.startsWith("PORT "))
                    port = line.mid(5).toInt();
            } else if (process.state() != QProcess::Running || deadline.hasExpired()) {
                return fail(QStringLiteral("httpbin did not start: ")
                            + QString::fromLocal8Bit(process.readAllStandardError()));
            } else {
                process.waitForReadyRead(int(qBound(qint64(1), deadline.remainingTime(), qint64(1000))));
            }
        }

        // Bound before the port is printed; one connection proves the loop serves.
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (!probe.waitForConnected(int(qMax(qint64(1000), deadline.remainingTime()))))
            return fail(QStringLiteral("httpbin does not accept connections: ") + probe.errorString());
        probe.disconnectFromHost();
        return true;
    }

    void stop()
    {
        if (process.state() != QProcess::NotRunning) {
            process.closeWriteChannel();
            if (!process.waitForFinished(3000)) {
                process.kill();
                process.waitForFinished(3000);
            }
        }
        port = 0;
    }

    quint16 serverPort() const { return quint16(port); }

    // path may hold a query: url("/anything/a?b=1").
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
    }
    QUrl url(const char *path) const { return url(QString::fromUtf8(path)); }

    QString errorString() const { return error; }

private:
    bool fail(const QString &text)
    {
        error = text;
        stop();
        return false;
    }

    QProcess process;
    QString error;
    int port = 0;
};

#endif // HTTPBINSERVER_P_H
