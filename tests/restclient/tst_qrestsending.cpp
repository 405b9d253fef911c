// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

// What the client puts on the wire for each method and body, and what it refuses to send,
// methods outside the enumerators among them.

#include "httpserver_p.h"
#include "interceptortestutil_p.h"
#include "methodsetter_p.h"
#include "outcome_p.h"

#include <qrestclient.h>
#include <qrestrequest.h>

#include <QtCore/qbuffer.h>
#include <QtCore/qpointer.h>
#include <QtNetwork/qhttpmultipart.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtTest>

#include <climits>
#include <type_traits>

// Drives a QRestClient against an HttpServer living in the same process and compares the bytes the
// server received with the row's expectation. Some tests hand a prepared QNetworkRequest straight
// to intercept(), while the others describe the call as a QRestRequest and pass it to request(),
// whose promise settle() turns into an Outcome. The refusal tests send a marker request
// afterwards: if the marker is next in the server's list, nothing of the refused request arrived.
// The multipart tests follow the body's lifetime through a QPointer, so the order in which its
// holders are released matters there.
static_assert(std::is_same_v<std::underlying_type_t<QRestRequest::Method>, int>,
              "any int is a Method value, which the client refuses when it names no method");

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the slot
// of the same name without that ending. The tests build their own server and client, so no state
// passes from one to the next.
class tst_QRestSending : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void networkCall_data();
    void networkCall();
    void multipartLivesWithItsReply();
    void sendByMethod_data();
    void sendByMethod();
    void unsupportedMethod_data();
    void unsupportedMethod();
    void methodOutsideEnumerators_data();
    void methodOutsideEnumerators();
    void rangeHeader_data();
    void rangeHeader();
    void multipartSentTwice();
};

// bodySent is a column of its own because it does not follow from body: the HEAD and GET rows
// supply "x" and expect it to be left out. The space at the end of requestLine closes the path, so
// "GET /p " would not match a request for "/path".
void tst_QRestSending::networkCall_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("requestLine");
    QTest::addColumn<bool>("bodySent");

    QTest::newRow("HEAD ignores the body") << int(QRestRequest::HEAD) << QByteArray("x") << 200
                                           << QByteArray("HEAD /p ") << false;
    QTest::newRow("GET ignores the body") << int(QRestRequest::GET) << QByteArray("x") << 200
                                          << QByteArray("GET /p ") << false;
    QTest::newRow("PUT") << int(QRestRequest::PUT) << QByteArray("payload") << 200 << QByteArray("PUT /p ") << true;
    QTest::newRow("POST") << int(QRestRequest::POST) << QByteArray("payload") << 200 << QByteArray("POST /p ")
                          << true;
    // For DELETE the body itself decides: a null one sends the request bare, a filled one goes out
    // as with PUT or POST.
    QTest::newRow("DELETE without body") << int(QRestRequest::DELETE) << QByteArray() << 200
                                         << QByteArray("DELETE /p ") << false;
    QTest::newRow("DELETE with body") << int(QRestRequest::DELETE) << QByteArray("payload") << 200
                                      << QByteArray("DELETE /p ") << true;
    QTest::newRow("PATCH") << int(QRestRequest::PATCH) << QByteArray("payload") << 200 << QByteArray("PATCH /p ")
                           << true;
    QTest::newRow("error reply") << int(QRestRequest::GET) << QByteArray() << 404 << QByteArray("GET /p ") << false;
}

// Bypasses QRestRequest: method and body travel as attributes of a hand-made QNetworkRequest, and
// the promise yields the raw reply. It is fulfilled for the 404 row too, where the failure shows
// in onErrorReply and in the reply's own error code.
void tst_QRestSending::networkCall()
{
    QFETCH(int, method);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QByteArray, requestLine);
    QFETCH(bool, bodySent);

    HttpServer server(status, "answer");
    QVERIFY(server.isListening());
    QRestClient client("");
    QSignalSpy errors(&client, &QRestClient::onErrorReply);
    QNetworkRequest request(QUrl(QString::fromLatin1(server.url("/p"))));
    // No QRestRequest supplies headers here, so the content type for the uploaded bytes is set by
    // hand.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain"));
    request.setAttribute(AttributeMethod, method);
    request.setAttribute(AttributeBody, body);

    auto promise = static_cast<QRestInterceptor &>(client).intercept(request);
    // Spins the event loop until the promise settles. The limit of 10 seconds turns a stuck call
    // into a failed test instead of a hanging run.
    QTRY_VERIFY_WITH_TIMEOUT(!promise.isPending(), 10000);
    QVERIFY(promise.isFulfilled());
    QNetworkReply *reply = nullptr;
    // The handler is run from the event loop even though the promise has settled, so wait() is
    // needed before reply may be read.
    promise.then([&reply](QNetworkReply *value) { reply = value; }).wait();
    QVERIFY(reply);
    // The test owns the reply it was given. As the holder is declared after the client, it deletes
    // the reply before the client goes, also when a failed check returns early.
    QScopedPointer<QNetworkReply> owned(reply);
    QVERIFY(reply->isFinished());

    QCOMPARE(server.received.size(), 1);
    QVERIFY2(server.received.first().startsWith(requestLine), server.received.first().constData());
    // A request without a body also ends in "\r\n\r\n", and appending an empty body to that
    // pattern changes nothing. Without the isEmpty() test, a bare GET would therefore count as
    // carrying its body.
    const bool carried = !body.isEmpty() && server.received.first().endsWith("\r\n\r\n" + body);
    QCOMPARE(carried, bodySent);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    QCOMPARE(errors.size(), status == 200 ? 0 : 1);
    if (status != 200) {
        // The signal's first argument has to be the very reply that the promise delivered, not
        // another one for the same request.
        QCOMPARE(errors.first().first().value<QNetworkReply *>(), reply);
        QCOMPARE(reply->error(), QNetworkReply::ContentNotFoundError);
    } else if (method != QRestRequest::HEAD) {
        // Left out for HEAD, since an answer to HEAD carries headers but no content.
        QCOMPARE(reply->readAll(), QByteArray("answer"));
    }
}

// Follows one multipart body through its holders: the QRestRequest, then the network request, then
// the reply. The body has to outlive the first two and go with the third.
void tst_QRestSending::multipartLivesWithItsReply()
{
    HttpServer server;
    QRestClient client("");
    QPointer<QHttpMultiPart> multiPart;
    // Declared outside the block so that it outlives the QRestRequest and is then the holder of
    // the body.
    QNetworkRequest network;
    {
        QRestRequest request(QRestRequest::POST, server.url("/upload").constData());
        request.setBody(QByteArray("a"), {{"Content-Disposition", "form-data; name=\"a\""}}, QByteArray("A"));
        multiPart = request.body().value<QHttpMultiPart *>();
        request.toRequest(client, network);
        // Method and body are added by hand after toRequest(), because intercept() is called
        // directly and reads them from these attributes.
        network.setAttribute(AttributeMethod, int(request.method()));
        network.setAttribute(AttributeBody, request.body());
    }
    // The description is gone; the network request, then the reply's copy of it, keep the body.
    QVERIFY(!multiPart.isNull());
    auto promise = static_cast<QRestInterceptor &>(client).intercept(network);
    // Gives up the test's own share while the call is running. If network kept its share, the body
    // would survive the deletion of the reply and the last check would fail.
    network = QNetworkRequest();
    QVERIFY(!multiPart.isNull());
    QTRY_VERIFY_WITH_TIMEOUT(!promise.isPending(), 10000);
    QNetworkReply *reply = nullptr;
    promise.then([&reply](QNetworkReply *value) { reply = value; }).wait();
    QVERIFY(reply);
    // Without a parent, no object tree deletes the body. Its end below must come from the last
    // share being dropped.
    QVERIFY(!multiPart->parent());
    QVERIFY(server.received.first().contains("form-data; name=\"a\"\r\n\r\nA"));
    // A plain delete instead of deleteLater(), so the effect on the body can be checked on the
    // next line without running the event loop.
    delete reply;
    QVERIFY(multiPart.isNull());
}

// With device set, the row's bytes are offered through a QBuffer, otherwise as a QByteArray. The
// expected wire text does not depend on which was used.
void tst_QRestSending::sendByMethod_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("device");
    QTest::addColumn<QByteArray>("requestLine");
    QTest::addColumn<bool>("bodySent");

    QTest::newRow("HEAD ignores its body") << int(QRestRequest::HEAD) << QByteArray("ignored") << false << QByteArray("HEAD ") << false;
    QTest::newRow("GET ignores its body") << int(QRestRequest::GET) << QByteArray("ignored") << false << QByteArray("GET ") << false;
    QTest::newRow("GET ignores a device body") << int(QRestRequest::GET) << QByteArray("ignored") << true << QByteArray("GET ") << false;
    QTest::newRow("DELETE plain") << int(QRestRequest::DELETE) << QByteArray() << false << QByteArray("DELETE ") << false;
    QTest::newRow("DELETE custom") << int(QRestRequest::DELETE) << QByteArray("gone") << false << QByteArray("DELETE ") << true;
    QTest::newRow("PATCH bytes") << int(QRestRequest::PATCH) << QByteArray("patch") << false << QByteArray("PATCH ") << true;
    QTest::newRow("PATCH device") << int(QRestRequest::PATCH) << QByteArray("patch") << true << QByteArray("PATCH ") << true;
    QTest::newRow("PUT device") << int(QRestRequest::PUT) << QByteArray("put") << true << QByteArray("PUT ") << true;
    QTest::newRow("POST bytes") << int(QRestRequest::POST) << QByteArray("post") << false << QByteArray("POST ") << true;
}

// Sends through request(), so the step from description to network request is covered as well.
void tst_QRestSending::sendByMethod()
{
    QFETCH(int, method);
    QFETCH(QByteArray, body);
    QFETCH(bool, device);
    QFETCH(QByteArray, requestLine);
    QFETCH(bool, bodySent);

    HttpServer server(200, "answer");
    QRestClient client("");
    QRestRequest request(QRestRequest::Method(method), server.url("/m").constData());
    request.setHeader("Content-Type", "text/plain");
    // The buffer reads from body itself, without a copy, so body must stay unchanged until the
    // call has settled. It is opened beforehand because an upload needs a readable device.
    QBuffer buffer(&body);
    buffer.open(QIODevice::ReadOnly);
    // The null body of "DELETE plain" leads to no setBody() call at all, which is a different case
    // from setting an empty body.
    if (device)
        request.setBody(&buffer);
    else if (!body.isNull())
        request.setBody(body);

    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.settled);
    QVERIFY(outcome.fulfilled);
    QCOMPARE(outcome.body, method == QRestRequest::HEAD ? QByteArray() : QByteArray("answer"));
    QCOMPARE(server.received.size(), 1);
    const QByteArray &wire = server.received.first();
    // The space that ends requestLine separates method and path: "PUT " gives "PUT /m HTTP/1.1".
    QVERIFY2(wire.startsWith(requestLine + "/m HTTP/1.1"), wire.constData());
    QCOMPARE(wire.endsWith("\r\n\r\n" + body) && !body.isEmpty(), bodySent);
    // A dropped body must not leave its length behind, or the server would wait for bytes that do
    // not come. For "ignored", with 7 bytes, "content-length: 7" must be absent.
    if (!bodySent)
        QVERIFY2(!wire.toLower().contains("content-length: " + QByteArray::number(body.size())) || body.isEmpty(), wire.constData());
}

void tst_QRestSending::unsupportedMethod_data()
{
    QTest::addColumn<int>("method");
    QTest::newRow("6") << 6;
    QTest::newRow("-1") << -1;
}

// The request starts as a valid GET and the number comes in through an interceptor, so the method
// has to be checked after the interceptors have run.
void tst_QRestSending::unsupportedMethod()
{
    QFETCH(int, method);
    HttpServer server;
    QRestClient client("");
    client.addInterceptor(new MethodSetter(method));
    QRestRequest request(QRestRequest::GET, server.url("/m").constData());
    // The promise is kept instead of being settled at once, because the check for replies must run
    // before the event loop does. The manager's replies are its children, so findChildren() would
    // find one.
    const auto promise = client.request(request);
    // Refused before the manager made a reply, so nothing went out.
    QVERIFY(managerOf(client)->findChildren<QNetworkReply *>().isEmpty());
    const Outcome outcome = settle(promise);
    QVERIFY(outcome.settled);
    QVERIFY(!outcome.fulfilled);
    QCOMPARE(outcome.code, int(QNetworkReply::ProtocolInvalidOperationError));
    QCOMPARE(outcome.message, "Unsupported request method: " + QByteArray::number(method));

    // A request sent afterwards is the first the server sees.
    QRestClient plain("");
    // Goes through a second client, since the first still has the MethodSetter, which would spoil
    // the marker's method too.
    QRestRequest marker(QRestRequest::GET, server.url("/marker").constData());
    QVERIFY(settle(plain.request(marker)).fulfilled);
    QCOMPARE(server.received.size(), 1);
    QVERIFY2(server.received.first().startsWith("GET /marker "), server.received.first().constData());
}

// 302 and INT_MIN would show a narrowed value: kept in eight bits they would turn into 46 and 0,
// and neither the getter nor the message would match.
void tst_QRestSending::methodOutsideEnumerators_data()
{
    QTest::addColumn<int>("method");
    QTest::newRow("6") << 6;
    QTest::newRow("-1") << -1;
    QTest::newRow("302") << 302;
    QTest::newRow("INT_MIN") << INT_MIN;
}

// Here the number is given to the request's constructor. No interceptor is involved, so the same
// client can send the marker.
void tst_QRestSending::methodOutsideEnumerators()
{
    QFETCH(int, method);

    HttpServer server;
    QRestClient client("");
    QRestRequest request(QRestRequest::Method(method), server.url("/echo").constData());
    // The description keeps the number as given, and the refusal comes on sending.
    QCOMPARE(int(request.method()), method);
    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.settled);
    QCOMPARE(outcome.code, int(QNetworkReply::ProtocolInvalidOperationError));
    QCOMPARE(outcome.message, "Unsupported request method: " + QByteArray::number(method));
    // A request sent afterwards is the first the server sees.
    QRestRequest marker(QRestRequest::GET, server.url("/marker").constData());
    QVERIFY(settle(client.request(marker)).fulfilled);
    QCOMPARE(server.requests.size(), 1);
    QCOMPARE(server.requests.first().path, QByteArray("/marker"));
}

// The large rows pass the 32-bit limits: 3 << 30 is 3221225472, above the signed maximum of
// 2147483647, and 5 << 32 is 21474836480, above the unsigned one too. The cast to qlonglong comes
// before the shift, as the shift would overflow an int.
void tst_QRestSending::rangeHeader_data()
{
    QTest::addColumn<QVariant>("offset");
    QTest::addColumn<QByteArray>("range");
    QTest::newRow("absent") << QVariant() << QByteArray();
    QTest::newRow("0") << QVariant(0) << QByteArray();
    QTest::newRow("negative") << QVariant(-5) << QByteArray();
    QTest::newRow("1000") << QVariant(1000) << QByteArray("bytes=1000-");
    QTest::newRow("3 GiB") << QVariant(qlonglong(3) << 30) << QByteArray("bytes=3221225472-");
    QTest::newRow("beyond 4 GiB") << QVariant(qlonglong(5) << 32) << QByteArray("bytes=21474836480-");
}

void tst_QRestSending::rangeHeader()
{
    QFETCH(QVariant, offset);
    QFETCH(QByteArray, range);
    HttpServer server(200, "whole");
    QRestClient client("");
    QRestRequest request(QRestRequest::GET, server.url("/r").constData());
    // The "absent" row leaves the attribute unset rather than storing an invalid QVariant under
    // it.
    if (offset.isValid())
        request.setAttribute(QRestRequest::ResumeOffset, offset);
    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.fulfilled);
    QCOMPARE(server.received.size(), 1);
    // Header names are case-insensitive, so the text is lowered before the search. The line ends
    // around the expected header pin the whole line: "bytes=1000-" followed by an end position
    // would not pass.
    const QByteArray wire = server.received.first().toLower();
    if (range.isEmpty())
        QVERIFY2(!wire.contains("range:"), wire.constData());
    else
        QVERIFY2(wire.contains("\r\nrange: " + range + "\r\n"), wire.constData());
}

// The description shares its body with the call, so the body survives the first reply and the
// second attempt has to be detected and refused.
void tst_QRestSending::multipartSentTwice()
{
    HttpServer server(200, "ok");
    QRestClient client("");
    QRestRequest request(QRestRequest::POST, server.url("/upload").constData());
    request.setBody(QByteArray("a"), {{"Content-Disposition", "form-data; name=\"a\""}}, QByteArray("first part"));
    QPointer<QHttpMultiPart> multiPart = request.body().value<QHttpMultiPart *>();
    QPointer<QNetworkReply> firstReply;
    // Notes the reply as the manager finishes it. The QPointer turns null when the reply is
    // deleted, which is checked further down.
    connect(managerOf(client), &QNetworkAccessManager::finished, this,
            [&firstReply](QNetworkReply *reply) { firstReply = reply; });

    const Outcome first = settle(client.request(request));
    QVERIFY2(first.fulfilled, first.message.constData());
    QCOMPARE(server.received.size(), 1);
    QVERIFY2(server.received.last().contains("form-data; name=\"a\"\r\n\r\nfirst part\r\n"),
             server.received.last().constData());
    // The first reply is gone; the body lives on with the description.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A deleteLater() waits for its DeferredDelete event, which the line above delivers without
    // entering the event loop. The reply has to be gone before the second attempt, or the search
    // for replies there would find this one.
    QVERIFY(firstReply.isNull());
    QVERIFY(multiPart);

    // Qt cannot read the body a second time: refused, not sent empty.
    const auto again = client.request(request);
    QVERIFY(managerOf(client)->findChildren<QNetworkReply *>().isEmpty());
    const Outcome second = settle(again);
    QVERIFY(second.settled);
    QVERIFY(!second.fulfilled);
    QCOMPARE(second.code, int(QNetworkReply::ContentReSendError));
    QCOMPARE(second.message, QByteArray("The multipart body was sent already and cannot be sent again."));
    // The next request the server sees is one sent after the refusal.
    QRestRequest marker(QRestRequest::GET, server.url("/marker").constData());
    QVERIFY(settle(client.request(marker)).fulfilled);
    // The upload and the marker make two; a third entry would be the refused upload.
    QCOMPARE(server.received.size(), 2);
    QVERIFY2(server.received.last().startsWith("GET /marker "), server.received.last().constData());

    // Overwriting the description drops the last share of the body, which is deleted at once,
    // without the event loop.
    request = QRestRequest(QRestRequest::GET, "/");
    QVERIFY(multiPart.isNull());
}

// Provides a QCoreApplication, whose event loop the network code needs, without requiring a
// display. The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_QRestSending)
#include "tst_qrestsending.moc"
