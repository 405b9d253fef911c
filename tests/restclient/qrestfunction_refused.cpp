// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

// Declarations that QRestFunction refuses at compile time; the test passes when the build of
// this file fails with each of the messages.

#include <qrestfunction.h>

#include <QtCore/qbuffer.h>

class Refused : public QRestService
{
public:
    Refused()
        : QRestService("http://127.0.0.1:1")
    {
    }

    // A raw pointer result: who would own it?
    QRestFunction<QObject *()> pointerResult{this, QRestRequest::GET, "/a", "a"};
    // A plain value is no argument kind.
    QRestFunction<void(int)> plainArgument{this, QRestRequest::GET, "/b", "b"};
    // Two bodies.
    QRestFunction<void(QRestJsonBody<int>, QRestBody<QByteArray>)> twoBodies{this, QRestRequest::POST, "/c", "c"};
    // A decoded result although the body goes to a device.
    QRestFunction<QString(QRestResponseBody<QBuffer>)> decodedDownload{this, QRestRequest::GET, "/d", "d"};
    // A path argument without its name.
    QRestFunction<void(QRestPath<int>)> unnamed{this, QRestRequest::GET, "/e/{id}", "e"};
};

int main()
{
    Refused refused;
    return 0;
}
