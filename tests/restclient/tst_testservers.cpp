// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

// The local servers the REST tests start: what they log, and that they go cleanly.

#include "apiserver_p.h"
#include "faultserver_p.h"
#include "httpserver_p.h"
#include "scriptserver_p.h"

#include <QtNetwork/qhostaddress.h>
#include <QtNetwork/qtcpsocket.h>
#include <QtTest>

#include <memory>

namespace {

// Gives the caller sole ownership of a new server. Each name without a branch here, "http" among
// them, yields an HttpServer, so a new kind of server needs its own branch before a row can test
// it.
std::unique_ptr<RawHttpServer> makeServer(const QByteArray &kind)
{
    if (kind == "fault")
        return std::make_unique<FaultServer>();
    if (kind == "api")
        return std::make_unique<ApiServer>();
    // The script ignores both of its arguments and gives the same "ok" answer to each request.
    if (kind == "script")
        return std::make_unique<ScriptServer>(
                [](int, const RawHttpServer::Request &) { return RawHttpServer::head(200, 2) + "ok"; });
    return std::make_unique<HttpServer>();
}

} // namespace

class tst_TestServers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void destroyedWithOpenConnections_data();
    void destroyedWithOpenConnections();
    void halfRequestsOfClosedConnectionsAreForgotten_data();
    void halfRequestsOfClosedConnectionsAreForgotten();
    void keepAliveAnswersEachRequest();
};

void tst_TestServers::destroyedWithOpenConnections_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<int>("open"); // HttpServer and ScriptServer answer at once and close

    // Two stay open: the half request and the one whose answer is delayed. In the rows with 1 the
    // complete request has been answered and closed, which leaves the half one.
    QTest::newRow("FaultServer") << QByteArray("fault") << 2;
    QTest::newRow("ApiServer") << QByteArray("api") << 2;
    QTest::newRow("HttpServer") << QByteArray("http") << 1;
    QTest::newRow("ScriptServer") << QByteArray("script") << 1;
}

// One connection in the middle of its request, one waiting for a late answer: the server goes
// first, and its sockets go before anything they would signal to.
void tst_TestServers::destroyedWithOpenConnections()
{
    QFETCH(QByteArray, kind);
    QFETCH(int, open);
    std::unique_ptr<RawHttpServer> server = makeServer(kind);
    QTcpSocket half;
    half.connectToHost(QHostAddress::LocalHost, server->serverPort());
    QVERIFY(half.waitForConnected());
    // The empty line that ends the headers is left out, so this request stays incomplete.
    half.write("GET /delay/5000 HTTP/1.1\r\nHost: x\r\n");
    QTcpSocket waiting;
    waiting.connectToHost(QHostAddress::LocalHost, server->serverPort());
    QVERIFY(waiting.waitForConnected());
    // The same request with its closing empty line, so the server can log it and start on its
    // answer.
    waiting.write("GET /delay/5000 HTTP/1.1\r\nHost: x\r\n\r\n");
    // Both waits are needed before the server goes: they show that the whole request was logged,
    // the half one was not, and the expected connections are still open.
    QTRY_COMPARE(server->requests.size(), 1);
    QTRY_COMPARE(server->openConnections(), open);

    server.reset();
    // The client sockets outlive the server and must see their connections end, not hang until the
    // delayed answer.
    QTRY_COMPARE(half.state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(waiting.state(), QAbstractSocket::UnconnectedState);
}

void tst_TestServers::halfRequestsOfClosedConnectionsAreForgotten_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::newRow("FaultServer") << QByteArray("fault");
    QTest::newRow("ApiServer") << QByteArray("api");
    QTest::newRow("HttpServer") << QByteArray("http");
    QTest::newRow("ScriptServer") << QByteArray("script");
}

// What a closed connection had read goes with it; a later connection, whatever address its
// socket gets, starts empty.
void tst_TestServers::halfRequestsOfClosedConnectionsAreForgotten()
{
    QFETCH(QByteArray, kind);
    std::unique_ptr<RawHttpServer> server = makeServer(kind);
    // Repeating gives a new server-side socket many chances to land at the address of a freed one,
    // where leftovers keyed by address would show.
    for (int i = 0; i < 20; ++i) {
        QTcpSocket half;
        half.connectToHost(QHostAddress::LocalHost, server->serverPort());
        QVERIFY(half.waitForConnected());
        // Nine body bytes are announced and three sent, so the server is left holding a partial
        // request.
        half.write("POST /half HTTP/1.1\r\nContent-Length: 9\r\n\r\nabc");
        QVERIFY(half.waitForBytesWritten());
        // Waits until the server has taken the connection; otherwise the client could be gone
        // before there was anything to forget.
        QTRY_COMPARE(server->openConnections(), 1);
        half.disconnectFromHost();
        QTRY_COMPARE(server->openConnections(), 0);
        // Objects handed to deleteLater are not destroyed by the waiting above, so their deletion
        // is forced here, before the next socket is made.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QTcpSocket whole;
        whole.connectToHost(QHostAddress::LocalHost, server->serverPort());
        QVERIFY(whole.waitForConnected());
        whole.write("GET /whole/" + QByteArray::number(i) + " HTTP/1.1\r\nHost: x\r\n\r\n");
        // Only whole requests are logged, one per round, so round i ends with i + 1 entries.
        QTRY_COMPARE(server->requests.size(), i + 1);
        const RawHttpServer::Request &request = server->requests.last();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, "/whole/" + QByteArray::number(i));
        QCOMPARE(request.header("host"), QByteArray("x"));
        // If the earlier bytes had survived, the raw text would start with the POST or its "abc".
        QVERIFY(request.raw.startsWith("GET /whole/"));
        whole.disconnectFromHost();
        // Back to zero, so that the wait for 1 in the next round counts that round's connection
        // alone.
        QTRY_COMPARE(server->openConnections(), 0);
    }
    QCOMPARE(server->count("/half"), 0);
}

void tst_TestServers::keepAliveAnswersEachRequest()
{
    ApiServer server;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(socket.waitForConnected());
    // Two requests in one write, the second with a body.
    socket.write("GET /users/1 HTTP/1.1\r\nHost: x\r\n\r\n"
                 "POST /users HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 13\r\n\r\n"
                 "{\"name\":\"A\"}\n");
    // The server has to split one chunk of bytes into two requests. The body is 12 characters of
    // JSON plus a newline, which makes the 13 of Content-Length.
    QTRY_COMPARE(server.received.size(), 2);
    QCOMPARE(server.received.at(0).target, QByteArray("/users/1"));
    QCOMPARE(server.received.at(1).method, QByteArray("POST"));
    QCOMPARE(server.received.at(1).body, QByteArray("{\"name\":\"A\"}\n"));
    // Sent as Content-Type and looked up in lower case.
    QCOMPARE(server.received.at(1).headers.value("content-type"), QByteArray("application/json"));

    QByteArray answers;
    // The answers may arrive in pieces, and readAll hands out each byte once, so each try appends
    // to what came before.
    QTRY_VERIFY((answers += socket.readAll()).count("HTTP/1.1 ") == 2);
    QVERIFY2(answers.contains(R"({"id":1,"name":"user1"})"), answers.constData());
    QVERIFY2(answers.contains(R"({"id":100,"name":"A"})"), answers.constData());
    // Both answers are in and the connection is still up: the server did not close it after either
    // request.
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
}

QTEST_GUILESS_MAIN(tst_TestServers)
#include "tst_testservers.moc"
