// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "httpbinserver_p.h"

#include <QtCore/qdeadlinetimer.h>
#include <QtNetwork/qhostaddress.h>
#include <QtNetwork/qtcpsocket.h>

// Runs httpbin in a Python child process and learns its port from the child's standard output. A
// start() passes through launch, port line and test connection, and a failure at any of them goes
// through fail(), which stops the child again. The port doubles as the state: 0 means not started.
bool HttpbinServer::start(int timeoutMs)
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
            // Other output lines are skipped, and the loop goes on until a port is found.
            if (line.startsWith("PORT "))
                port = line.mid(5).toInt();
        } else if (process.state() != QProcess::Running || deadline.hasExpired()) {
            return fail(QStringLiteral("httpbin did not start: ")
                        + QString::fromLocal8Bit(process.readAllStandardError()));
        } else {
            // Waits in slices of 1 to 1000 ms, so the child's state and the deadline are checked
            // again at least about once a second.
            process.waitForReadyRead(int(qBound(qint64(1), deadline.remainingTime(), qint64(1000))));
        }
    }

    // Bound before the port is printed; one connection proves the loop serves.
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, quint16(port));
    // Allows at least one second even when the port line came just before the deadline.
    if (!probe.waitForConnected(int(qMax(qint64(1000), deadline.remainingTime()))))
        return fail(QStringLiteral("httpbin does not accept connections: ") + probe.errorString());
    probe.disconnectFromHost();
    return true;
}

void HttpbinServer::stop()
{
    if (process.state() != QProcess::NotRunning) {
        // The script's watch thread blocks on standard input; closing it ends that read and the
        // child exits. The kill is for a child that has not gone after 3 seconds.
        process.closeWriteChannel();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    // Lets a later start() launch a new child instead of returning early.
    port = 0;
}

bool HttpbinServer::fail(const QString &text)
{
    error = text;
    stop();
    return false;
}
