// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "faultserver_p.h"
#include "httpbinserver_p.h"
#include "heldfile_p.h"
#include "interceptortestutil_p.h"
#include "limiteddevice_p.h"

#include <qrestarguments.h>
#include <qrestclient.h>
#include <qrestexception.h>
#include <qrestretryinterceptor.h>
#include <qresttimeoutinterceptor.h>

#include <QtCore/qbuffer.h>
#include <QtCore/qpointer.h>
#include <QtCore/qtemporaryfile.h>
#include <QtNetwork/qhttpmultipart.h>
#include <QtTest>

// Tests the retry interceptor at three depths: alone over a scripted next element that returns
// ready-made replies, in a client's chain against local servers that really fail, and through
// request() as an application calls it. In a chain the interceptor added last runs first, so a
// counter added before the retry interceptor sits behind it and sees each send. A failed reply
// still resolves the promise, with its error inside; request() turns it into a rejection with a
// code. The number of sends is one more than the number of retries.
class tst_QRestRetryInterceptor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void defaults();
    void recoverableByTable_data();
    void recoverableByTable();
    void realFailures_data();
    void realFailures();
    void refusedWithTheDefaults();
    void retryTimes_data();
    void retryTimes();
    void retryIntervalOnTheRequest();
    void retriesFromTheRepliesRequest();
    void bodiesAreSentWholeEachTime_data();
    void bodiesAreSentWholeEachTime();
    void multipartBodyOnRetry_data();
    void multipartBodyOnRetry();
    void rejectionPassesThrough();
    void replacedRepliesAreDeleted();
    void destroyedWhileWaiting();
    void destroyedWhileAnAttemptRuns();
    void destroyedBeforeTheDecision();
    void timeoutOfTheClientIsFinal();
    void responseDeviceFailuresAreFinal_data();
    void responseDeviceFailuresAreFinal();
    void clientWithRetryAndTimeout_data();
    void clientWithRetryAndTimeout();

private:
    // Shared by all the tests, so its request counts keep growing. A test either compares with a
    // count taken beforehand or uses a path of its own.
    FaultServer server;
    HttpbinServer httpbin;
};

// Runs before the data functions too, which already need the addresses of both servers for their
// rows. A failure here keeps the other tests from running.
void tst_QRestRetryInterceptor::initTestCase()
{
    QVERIFY(server.isListening());
    if (!httpbin.start())
        QFAIL(qPrintable(httpbin.errorString()));
}

void tst_QRestRetryInterceptor::defaults()
{
    QRestRetryInterceptor retry;
    QCOMPARE(retry.times(), 3);
    QCOMPARE(retry.interval(), 1000);
    // The class name is the interceptor's own only if the class carries its own meta-object;
    // otherwise the name of a base class would come back.
    QCOMPARE(retry.metaObject()->className(), "QRestRetryInterceptor");
    // setProperty() returns true only for a declared property. An undeclared name would just
    // become a dynamic property and return false. One value is then read through the getter and
    // the other through property().
    QVERIFY(retry.setProperty("times", 7));
    QVERIFY(retry.setProperty("interval", 20));
    QCOMPARE(retry.times(), 7);
    QCOMPARE(retry.property("interval").toInt(), 20);
}

// Every row of the table, with replies that finished as the network would have finished them.
void tst_QRestRetryInterceptor::recoverableByTable_data()
{
    // A plain int, because the boundary rows 100 and 300 are no enumerators. Taken together the
    // rows say: errors below 100 are retried except 5, those from 100 to 300 are not, and those
    // from 301 up are, unless the status is 503.
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("retried");

    QTest::newRow("no error") << int(QNetworkReply::NoError) << 200 << false;
    QTest::newRow("1 refused") << int(QNetworkReply::ConnectionRefusedError) << 0 << true;
    QTest::newRow("2 closed") << int(QNetworkReply::RemoteHostClosedError) << 0 << true;
    QTest::newRow("4 Qt time-out") << int(QNetworkReply::TimeoutError) << 0 << true;
    QTest::newRow("5 cancelled") << int(QNetworkReply::OperationCanceledError) << 0 << false;
    QTest::newRow("6 TLS") << int(QNetworkReply::SslHandshakeFailedError) << 0 << true;
    QTest::newRow("99 network") << int(QNetworkReply::UnknownNetworkError) << 0 << true;
    QTest::newRow("100 boundary") << 100 << 0 << false;
    QTest::newRow("101 proxy refused") << int(QNetworkReply::ProxyConnectionRefusedError) << 0 << false;
    // The code that the client's own time-out ends in, as timeoutOfTheClientIsFinal() shows, so it
    // must stay final although Qt's time-out, 4, is retried.
    QTest::newRow("104 client time-out") << int(QNetworkReply::ProxyTimeoutError) << 0 << false;
    QTest::newRow("199 proxy") << int(QNetworkReply::UnknownProxyError) << 0 << false;
    QTest::newRow("203 404") << int(QNetworkReply::ContentNotFoundError) << 404 << false;
    QTest::newRow("299 device") << int(QNetworkReply::UnknownContentError) << 0 << false;
    QTest::newRow("300 boundary") << 300 << 0 << false;
    QTest::newRow("301 protocol") << int(QNetworkReply::ProtocolUnknownError) << 0 << true;
    // The error decides here, not the status: a 400 is retried because 302 lies in the protocol
    // range.
    QTest::newRow("302 400") << int(QNetworkReply::ProtocolInvalidOperationError) << 400 << true;
    QTest::newRow("399 protocol") << int(QNetworkReply::ProtocolFailure) << 0 << true;
    QTest::newRow("401 500") << int(QNetworkReply::InternalServerError) << 500 << true;
    QTest::newRow("403 503") << int(QNetworkReply::ServiceUnavailableError) << 503 << false;
    QTest::newRow("499 502") << int(QNetworkReply::UnknownServerError) << 502 << true;
    // Error 401 is retried with status 500, so in this row the status alone stops it. The next row
    // shows the same for a refused connection, which is retried when there is no status.
    QTest::newRow("status 503 wins") << int(QNetworkReply::InternalServerError) << 503 << false;
    QTest::newRow("refused, status 503") << int(QNetworkReply::ConnectionRefusedError) << 503 << false;
}

void tst_QRestRetryInterceptor::recoverableByTable()
{
    QFETCH(int, error);
    QFETCH(int, status);
    QFETCH(bool, retried);

    QList<FakeReply *> replies;
    Script script([&](QNetworkRequest &request) {
        // A new reply for each send, built from the request that came down the chain; the list
        // keeps them in order so that the last one can be recognised.
        replies.append(new FakeReply(QNetworkReply::NetworkError(error), status, request));
        return QtPromise::QPromise<QNetworkReply *>::resolve(replies.last());
    });
    QRestRetryInterceptor retry;
    retry.setNext(&script);
    retry.setInterval(0);

    // The address is never contacted, since the script answers in place of the network.
    const auto outcome = watch(send(&retry, chainRequest(QUrl("http://127.0.0.1:9/x"))));
    QTRY_VERIFY(outcome->settled);
    // The default of 3 retries is left in place: 1 + 3 = 4 sends.
    QCOMPARE(script.seen.size(), retried ? 4 : 1);
    // The caller has to get the reply of the final attempt, not an earlier one.
    QCOMPARE(outcome->reply, replies.last());
    QCOMPARE(int(outcome->reply->error()), error);
    // The reply that came up the chain belongs to the receiver, here the test.
    delete outcome->reply;
}

// The retry interceptor in front of the client, against servers that fail for real.
void tst_QRestRetryInterceptor::realFailures_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("retried");

    const int get = QRestRequest::GET;
    QTest::newRow("refused") << FaultServer::refusedUrl("/x") << get << int(QNetworkReply::ConnectionRefusedError)
                             << true;
    QTest::newRow("500") << server.url("/status/500") << get << int(QNetworkReply::InternalServerError) << true;
    QTest::newRow("502") << server.url("/status/502") << get << int(QNetworkReply::UnknownServerError) << true;
    QTest::newRow("503") << server.url("/status/503") << get << int(QNetworkReply::ServiceUnavailableError)
                         << false;
    QTest::newRow("404") << server.url("/status/404") << get << int(QNetworkReply::ContentNotFoundError) << false;
    // The same statuses from a second, independent server, so the outcome does not hang on how the
    // fault server words its answers.
    QTest::newRow("httpbin 500") << httpbin.url("/status/500") << get << int(QNetworkReply::InternalServerError)
                                 << true;
    QTest::newRow("httpbin 503") << httpbin.url("/status/503") << get
                                 << int(QNetworkReply::ServiceUnavailableError) << false;
    QTest::newRow("httpbin 404") << httpbin.url("/status/404") << get << int(QNetworkReply::ContentNotFoundError)
                                 << false;
    // A POST goes by its error class like any other method.
    QTest::newRow("POST 500") << server.url("/status/500") << int(QRestRequest::POST)
                              << int(QNetworkReply::InternalServerError) << true;
    QTest::newRow("reset after the request") << server.url("/reset") << get
                                             << int(QNetworkReply::RemoteHostClosedError) << true;
    QTest::newRow("closed after the request") << server.url("/close") << get
                                              << int(QNetworkReply::RemoteHostClosedError) << true;
    QTest::newRow("reset mid-body") << server.url("/reset-body/4000") << get
                                    << int(QNetworkReply::RemoteHostClosedError) << true;
    QTest::newRow("truncated body") << server.url("/truncated-body/4000") << get
                                    << int(QNetworkReply::RemoteHostClosedError) << true;
    QTest::newRow("truncated headers") << server.url("/truncated-headers") << get
                                       << int(QNetworkReply::RemoteHostClosedError) << true;
    QTest::newRow("malformed status line") << server.url("/malformed") << get
                                           << int(QNetworkReply::RemoteHostClosedError) << true;
    QTest::newRow("garbage") << server.url("/garbage") << get << int(QNetworkReply::RemoteHostClosedError)
                             << true;
    QTest::newRow("truncated chunk") << server.url("/bad-chunked") << get
                                     << int(QNetworkReply::RemoteHostClosedError) << true;
    // The connection is fine but the content cannot be decoded. That ends in 299, inside the range
    // that is not retried.
    QTest::newRow("corrupt gzip") << server.url("/bad-gzip") << get << int(QNetworkReply::UnknownContentError)
                                  << false;
    // Qt's transfer time-out aborts the reply.
    QTest::newRow("aborted") << server.url("/delay/3000?abort=100") << get
                             << int(QNetworkReply::OperationCanceledError) << false;
    // A success must not be sent again either.
    QTest::newRow("success") << server.url("/status/200") << get << int(QNetworkReply::NoError) << false;
}

void tst_QRestRetryInterceptor::realFailures()
{
    QFETCH(QUrl, url);
    QFETCH(int, method);
    QFETCH(int, error);
    QFETCH(bool, retried);

    QRestClient client("");
    auto *counter = new Counter;
    // Added before the retry interceptor and therefore behind it. The other way round it would
    // count one send, whatever was retried.
    client.addInterceptor(counter);
    auto *retry = new QRestRetryInterceptor;
    retry->setTimes(2);
    retry->setInterval(10);
    client.addInterceptor(retry);

    QNetworkRequest request = chainRequest(url, QRestRequest::Method(method));
    request.setAttribute(AttributeBody, QByteArray("payload"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/plain"));
    // Picks up the row's "abort=100": the six characters of "abort=" are skipped and 100 becomes
    // the transfer time-out, well below the 3000 of the delay.
    if (url.query().startsWith(QLatin1String("abort=")))
        request.setTransferTimeout(url.query().mid(6).toInt());
    // Enters the chain at the element added last, the retry interceptor. This passes by the
    // client's request(), so the raw reply can be looked at.
    const auto outcome = watch(send(client.interceptors().last(), request));
    QTRY_VERIFY_WITH_TIMEOUT(outcome->settled, 20000);
    // Even a refused connection arrives as a resolved promise; the failure is found in the reply's
    // error.
    QVERIFY(!outcome->rejected);
    QCOMPARE(int(outcome->reply->error()), error);
    // Two retries set above, so three sends for a recoverable error and one for a final one.
    QCOMPARE(counter->seen.size(), retried ? 3 : 1);
    outcome->reply->deleteLater();
}

void tst_QRestRetryInterceptor::refusedWithTheDefaults()
{
    QRestClient client("");
    auto *counter = new Counter;
    client.addInterceptor(counter);
    // Nothing is set on it: 3 retries, 1000 ms apart. The test therefore takes at least three
    // seconds, and the wait below leaves room for that.
    client.addInterceptor(new QRestRetryInterceptor);

    const auto outcome = watch(send(client.interceptors().last(), chainRequest(FaultServer::refusedUrl("/x"))));
    QTRY_VERIFY_WITH_TIMEOUT(outcome->settled, 20000);
    QCOMPARE(outcome->reply->error(), QNetworkReply::ConnectionRefusedError);
    QCOMPARE(counter->seen.size(), 4);
    // Each new send waited the interval after the failure before it (a timer never fires early).
    for (int i = 1; i < counter->at.size(); ++i)
        QVERIFY2(counter->at[i] - counter->at[i - 1] >= 1000, qPrintable(QString::number(counter->at[i])));
    outcome->reply->deleteLater();
}

void tst_QRestRetryInterceptor::retryTimes_data()
{
    // An invalid QVariant stands for a request without the attribute, which is not the same as an
    // attribute of 0.
    QTest::addColumn<QVariant>("attribute");
    QTest::addColumn<int>("property");
    QTest::addColumn<int>("sends");

    QTest::newRow("property") << QVariant() << 2 << 3;
    // Zero counts as a given value and beats the property's 2, so nothing is retried.
    QTest::newRow("attribute 0 sends once") << QVariant(0) << 2 << 1;
    QTest::newRow("attribute 1") << QVariant(1) << 5 << 2;
    // The attribute can also raise the count: 4 retries although the property allows none, so 5
    // sends.
    QTest::newRow("attribute over property") << QVariant(4) << 0 << 5;
    QTest::newRow("property 0") << QVariant() << 0 << 1;
    // A negative count never equals the attempt: here the tenth send succeeds.
    QTest::newRow("negative attribute") << QVariant(-1) << 2 << 10;
    QTest::newRow("negative property") << QVariant() << -5 << 10;
}

void tst_QRestRetryInterceptor::retryTimes()
{
    QFETCH(QVariant, attribute);
    QFETCH(int, property);
    QFETCH(int, sends);

    // Fails with 500 up to the tenth send, which succeeds.
    Script script([&](QNetworkRequest &request) -> QtPromise::QPromise<QNetworkReply *> {
        // The script has already recorded the current request when this runs, so a size of 10
        // means the tenth send. Without this success a negative count would retry without end.
        const bool last = script.seen.size() == 10;
        return QtPromise::QPromise<QNetworkReply *>::resolve(
                new FakeReply(last ? QNetworkReply::NoError : QNetworkReply::InternalServerError, last ? 200 : 500,
                              request));
    });
    QRestRetryInterceptor retry;
    retry.setNext(&script);
    retry.setTimes(property);
    retry.setInterval(0);
    QNetworkRequest request = chainRequest(QUrl("http://127.0.0.1:9/x"));
    // Left off for an invalid value, so that the interceptor falls back to its property.
    if (attribute.isValid())
        request.setAttribute(restAttribute(QRestRequest::RetryTimes), attribute);

    const auto outcome = watch(send(&retry, request));
    QTRY_VERIFY(outcome->settled);
    QCOMPARE(script.seen.size(), sends);
    // Ten sends are reached only in the rows with a negative count, and there the last reply is
    // the good one.
    QCOMPARE(outcome->reply->error(),
             sends == 10 ? QNetworkReply::NoError : QNetworkReply::InternalServerError);
    delete outcome->reply;
}

void tst_QRestRetryInterceptor::retryIntervalOnTheRequest()
{
    QRestClient client("");
    auto *counter = new Counter;
    client.addInterceptor(counter);
    auto *retry = new QRestRetryInterceptor;
    retry->setInterval(60000); // would outlast the test
    client.addInterceptor(retry);

    QNetworkRequest request = chainRequest(server.url("/status/500"));
    request.setAttribute(restAttribute(QRestRequest::RetryTimes), 2);
    // Has to win over the interceptor's 60000. If it were ignored, the first retry would still be
    // waiting when the ten seconds below run out.
    request.setAttribute(restAttribute(QRestRequest::RetryInterval), 300);
    const auto outcome = watch(send(retry, request));
    QTRY_VERIFY_WITH_TIMEOUT(outcome->settled, 10000);
    QCOMPARE(counter->seen.size(), 3);
    // Other tests ask for the same path on the shared server, so this is a lower bound; the exact
    // number comes from the counter.
    QCOMPARE(server.count("/status/500") >= 3, true);
    for (int i = 1; i < counter->at.size(); ++i)
        QVERIFY(counter->at[i] - counter->at[i - 1] >= 300);
    outcome->reply->deleteLater();
}

// A new attempt starts from the request that the previous one sent, changes of later elements
// included, and keeps the trace id.
void tst_QRestRetryInterceptor::retriesFromTheRepliesRequest()
{
    QRestClient client("");
    auto *counter = new Counter;
    client.addInterceptor(counter);
    // Stamps the request it passes on, as a log interceptor counts its attempts.
    class Stamp : public QRestInterceptor
    {
        QtPromise::QPromise<QNetworkReply *> intercept(QNetworkRequest &request) override
        {
            // Adds to what the incoming request already holds. The count reaches 4 only if each
            // attempt starts from the request the last one sent; from the original request it
            // would be 1 every time.
            request.setAttribute(AttributeTraceAttempt, request.attribute(AttributeTraceAttempt).toInt() + 1);
            request.setRawHeader("X-Stamp", request.rawHeader("X-Stamp") + "+");
            return processNext(request);
        }
    };
    // Goes between the two: the retry interceptor calls it on each attempt, and the counter behind
    // it records the request with the stamp already on it.
    client.addInterceptor(new Stamp);
    auto *retry = new QRestRetryInterceptor;
    retry->setInterval(0);
    client.addInterceptor(retry);

    const auto outcome = watch(send(retry, chainRequest(server.url("/status/500"), QRestRequest::GET, 4242)));
    QTRY_VERIFY_WITH_TIMEOUT(outcome->settled, 10000);
    QCOMPARE(counter->seen.size(), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(counter->seen[i].attribute(AttributeTraceId).toULongLong(), 4242u);
        QCOMPARE(counter->seen[i].attribute(AttributeTraceAttempt).toInt(), i + 1);
        // The header grows by one '+' per attempt, from "+" to "++++", which shows that raw
        // headers are carried over as well as attributes.
        QCOMPARE(counter->seen[i].rawHeader("X-Stamp"), QByteArray(i + 1, '+'));
    }
    QCOMPARE(outcome->reply->request().attribute(AttributeTraceId).toULongLong(), 4242u);
    outcome->reply->deleteLater();
}

void tst_QRestRetryInterceptor::bodiesAreSentWholeEachTime_data()
{
    // The kind selects how the body is attached below; "file at 1000" is a file whose position is
    // not at its start.
    QTest::addColumn<int>("method");
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<int>("sends");

    QTest::newRow("POST bytes") << int(QRestRequest::POST) << QByteArray("bytes") << 3;
    QTest::newRow("POST device") << int(QRestRequest::POST) << QByteArray("device") << 3;
    QTest::newRow("PUT device") << int(QRestRequest::PUT) << QByteArray("device") << 3;
    QTest::newRow("PATCH device") << int(QRestRequest::PATCH) << QByteArray("device") << 3;
    QTest::newRow("POST file") << int(QRestRequest::POST) << QByteArray("file") << 3;
    QTest::newRow("POST file from 1000") << int(QRestRequest::POST) << QByteArray("file at 1000") << 3;
    QTest::newRow("POST multipart") << int(QRestRequest::POST) << QByteArray("multipart") << 1;
}

// Each send carries the whole body; a multipart body, which Qt cannot read twice, is sent once.
void tst_QRestRetryInterceptor::bodiesAreSentWholeEachTime()
{
    QFETCH(int, method);
    QFETCH(QByteArray, kind);
    QFETCH(int, sends);

    QRestClient client("");
    auto *retry = new QRestRetryInterceptor;
    retry->setTimes(2);
    retry->setInterval(0);
    client.addInterceptor(retry);
    const QByteArray payload = FaultServer::body(5000);
    QBuffer buffer;
    buffer.setData(payload);
    // Opened here because the body is read from the device's current position; one buffer serves
    // all the sends of the row.
    QVERIFY(buffer.open(QIODevice::ReadOnly));

    QNetworkRequest request = chainRequest(server.url("/status/500"), QRestRequest::Method(method));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/octet-stream"));
    QTemporaryFile file;
    QVERIFY(file.open());
    QCOMPARE(file.write(payload), payload.size());
    // The write left the position at the end, so the seek sets where the body begins. A retry has
    // to return to this point: going back to 0 would send 5000 bytes instead of the expected 4000,
    // and not going back would send none.
    QVERIFY(file.seek(kind == "file at 1000" ? 1000 : 0));
    const QByteArray expected = kind == "file at 1000" ? payload.mid(1000) : payload;
    if (kind == "device") {
        request.setAttribute(AttributeBody, QVariant::fromValue<QIODevice *>(&buffer));
    } else if (kind.startsWith("file")) {
        request.setAttribute(AttributeBody, QVariant::fromValue<QIODevice *>(&file));
    } else if (kind == "multipart") {
        // Built as the client builds it, so the request's copies keep the body.
        QRestRequest description(QRestRequest::POST, "/status/500");
        // The description goes out of scope before the send, so the request itself has to keep the
        // multipart body alive.
        description.setBody("file", {}, payload);
        // Starts again from an empty request and lets toRequest() fill it. The address, the method
        // and the body are then set for the direct entry into the chain.
        request = QNetworkRequest();
        description.toRequest(client, request);
        request.setUrl(server.url("/status/500"));
        request.setAttribute(AttributeMethod, method);
        request.setAttribute(AttributeBody, description.body());
    } else {
        request.setAttribute(AttributeBody, payload);
    }
    // Requests of earlier rows are still in the list, so the sends of this row are the ones from
    // this index on.
    const qsizetype before = server.requests.size();
    const auto outcome = watch(send(retry, request));
    QTRY_VERIFY_WITH_TIMEOUT(outcome->settled, 10000);
    QCOMPARE(outcome->reply->error(), QNetworkReply::InternalServerError);
    QCOMPARE(server.requests.size() - before, sends);
    for (qsizetype i = before; i < server.requests.size(); ++i) {
        // A multipart body has boundaries and part headers around the payload, so it can contain
        // the payload but not equal it.
        if (kind == "multipart")
            QVERIFY(server.requests[i].body.contains(payload));
        else
            QCOMPARE(server.requests[i].body, expected);
    }
    delete outcome->reply;
}

void tst_QRestRetryInterceptor::multipartBodyOnRetry_data()
{
    // With one retry allowed, 2 sends mean that the call was retried and 1 that the used-up body
    // prevented it.
    QTest::addColumn<int>("method");
    QTest::addColumn<QByteArray>("wireMethod");
    QTest::addColumn<int>("sends");

    // DELETE sends bytes only: the multipart body is not used up, so the call is retried.
    QTest::newRow("DELETE, body never sent") << int(QRestRequest::DELETE) << QByteArray("DELETE") << 2;
    // POST reads it once: sent once, not retried.
    QTest::newRow("POST, body sent once") << int(QRestRequest::POST) << QByteArray("POST") << 1;
}

void tst_QRestRetryInterceptor::multipartBodyOnRetry()
{
    QFETCH(int, method);
    QFETCH(QByteArray, wireMethod);
    QFETCH(int, sends);

    QRestClient client("");
    auto *retry = new QRestRetryInterceptor;
    retry->setTimes(1);
    retry->setInterval(0);
    client.addInterceptor(retry);

    // Goes through request(), unlike the test above, so the client builds the multipart body
    // itself and the failure comes back as a code.
    QRestRequest request(QRestRequest::Method(method), server.url("/status/500").toEncoded().constData());
    request.setBody(QByteArray("a"), {{"Content-Disposition", "form-data; name=\"a\""}}, QByteArray("part a"));
    const qsizetype before = server.requests.size();
    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.settled);
    QCOMPARE(outcome.code, int(QNetworkReply::InternalServerError));
    QCOMPARE(server.requests.size() - before, sends);
    for (qsizetype i = before; i < server.requests.size(); ++i) {
        const FaultServer::Request &seen = server.requests.at(i);
        QCOMPARE(seen.method, wireMethod);
        // Both DELETE requests arrive without a body, which is why a second one is possible at
        // all.
        if (method == QRestRequest::DELETE)
            QCOMPARE(seen.body, QByteArray());
        else
            QVERIFY2(seen.body.contains("part a"), seen.body.constData());
    }
}

void tst_QRestRetryInterceptor::rejectionPassesThrough()
{
    Script script([](QNetworkRequest &) {
        // A rejection means that there is no reply to judge, in contrast to a reply that carries
        // an error.
        return QtPromise::QPromise<QNetworkReply *>::reject(std::runtime_error("Unsupported request method: 9"));
    });
    QRestRetryInterceptor retry;
    retry.setNext(&script);
    retry.setInterval(0);

    const auto outcome = watch(send(&retry, chainRequest(QUrl("http://127.0.0.1:9/x"), QRestRequest::Method(9))));
    QTRY_VERIFY(outcome->settled);
    QVERIFY(outcome->rejected);
    QCOMPARE(outcome->what, QByteArray("Unsupported request method: 9"));
    // Three retries are allowed by default, yet there was one send: a rejection goes to the caller
    // at once, with its text unchanged.
    QCOMPARE(script.seen.size(), 1);
}

void tst_QRestRetryInterceptor::replacedRepliesAreDeleted()
{
    // QPointer turns null when its object is deleted, so the list shows which replies are still
    // alive.
    QList<QPointer<QNetworkReply>> replies;
    Script script([&](QNetworkRequest &request) {
        replies.append(new FakeReply(QNetworkReply::ConnectionRefusedError, 0, request));
        return QtPromise::QPromise<QNetworkReply *>::resolve(replies.last().data());
    });
    QRestRetryInterceptor retry;
    retry.setNext(&script);
    retry.setTimes(2);
    retry.setInterval(0);

    const auto outcome = watch(send(&retry, chainRequest(QUrl("http://127.0.0.1:9/x"))));
    QTRY_VERIFY(outcome->settled);
    QCOMPARE(replies.size(), 3);
    // Waits instead of checking at once, so a deletion that is left to the event loop is accepted
    // too.
    QTRY_VERIFY(replies[0].isNull() && replies[1].isNull());
    QVERIFY(!replies[2].isNull()); // the last one goes up the chain
    QCOMPARE(outcome->reply, replies[2].data());
    delete outcome->reply;
}

// The client dies, and its interceptors and replies with it, while a request waits for its next send.
void tst_QRestRetryInterceptor::destroyedWhileWaiting()
{
    // On the heap, so that it can be deleted in the middle of the wait.
    auto *client = new QRestClient("");
    auto *retry = new QRestRetryInterceptor;
    retry->setInterval(200);
    client->addInterceptor(retry);
    QPointer<QRestRetryInterceptor> guard(retry);

    QPointer<QNetworkReply> first;
    // Gives the test the reply of the first attempt, which it would otherwise not see, since the
    // promise stays open until the last one.
    QObject::connect(client, &QRestClient::onErrorReply, this, [&first](QNetworkReply *reply) { first = reply; });
    // A path of its own, so that the count on the shared server can be compared exactly below.
    const auto outcome = watch(send(retry, chainRequest(server.url("/status/500/doomed"))));
    QTRY_VERIFY(!first.isNull()); // the first attempt failed
    // The failure is signalled before the interceptor has reacted to it. The queued continuations
    // have to run first, or the client would be deleted before the wait has begun.
    QVERIFY(runQueuedContinuations()); // and the retry decided to wait
    delete client;
    QVERIFY(guard.isNull());
    QVERIFY(first.isNull());

    // A retry of the same make that starts waiting now: once it has sent again, the wait of the
    // request above is over as well.
    QRestClient witness("");
    // Same interval, started later: when its second request has reached the server, the 200 ms of
    // the deleted interceptor have passed as well. This replaces a fixed sleep.
    auto *witnessRetry = new QRestRetryInterceptor;
    witnessRetry->setInterval(200);
    witnessRetry->setTimes(1);
    witness.addInterceptor(witnessRetry);
    const auto witnessed = watch(send(witnessRetry, chainRequest(server.url("/status/500/witness"))));
    QTRY_VERIFY_WITH_TIMEOUT(witnessed->settled, 10000);
    QCOMPARE(server.count("/status/500/witness"), 2);
    QVERIFY(runQueuedContinuations());
    // The promise of the deleted chain stays open: it neither resolves with a deleted reply nor
    // rejects.
    QVERIFY(!outcome->settled);
    QCOMPARE(server.count("/status/500/doomed"), 1);
    delete witnessed->reply;
}

void tst_QRestRetryInterceptor::destroyedWhileAnAttemptRuns()
{
    auto *client = new QRestClient("");
    auto *retry = new QRestRetryInterceptor;
    client->addInterceptor(retry);
    const int before = server.count("/delay/300");
    const auto outcome = watch(send(retry, chainRequest(server.url("/delay/300"))));
    // Makes sure that the request has reached the server and is being held there when the client
    // is deleted.
    QTRY_COMPARE(server.count("/delay/300"), before + 1);
    // The running reply is found among the client's descendants, which is why deleting the client
    // takes it along.
    QPointer<QNetworkReply> running = client->findChild<QNetworkReply *>();
    QVERIFY(running);
    delete client;
    // The attempt's reply went with the client and its connection is closed: nothing is left
    // to answer it or to send it again.
    QVERIFY(running.isNull());
    // The server notices the closed connection through its own events, so this has to wait.
    QTRY_COMPARE(server.openConnections(), 0);
    QVERIFY(runQueuedContinuations());
    QVERIFY(!outcome->settled);
    QCOMPARE(server.count("/delay/300"), before + 1);
}

// The reply came back, but the interceptor is gone before its decision runs; the reply is not
// touched (it is deleted here first, as the client's manager would have deleted it).
void tst_QRestRetryInterceptor::destroyedBeforeTheDecision()
{
    FakeReply *reply = nullptr;
    Script script([&](QNetworkRequest &request) {
        reply = new FakeReply(QNetworkReply::ConnectionRefusedError, 0, request);
        return QtPromise::QPromise<QNetworkReply *>::resolve(reply);
    });
    auto *retry = new QRestRetryInterceptor;
    retry->setNext(&script);
    retry->setInterval(0);
    // The script answers at once, but the interceptor looks at the reply in a queued continuation.
    // The two deletes below come before the event loop runs and so before that decision.
    const auto outcome = watch(send(retry, chainRequest(QUrl("http://127.0.0.1:9/x"))));
    delete retry;
    delete reply;
    // The decision was queued when the script answered, before this.
    QVERIFY(runQueuedContinuations());
    QVERIFY(!outcome->settled);
    // A decision that still ran would read a deleted reply or send a second time; the count stays
    // at the first send.
    QCOMPARE(script.seen.size(), 1);
}

// The client's own time-out (104) is final; a time-out interceptor and a retry interceptor as a
// service sets them up.
void tst_QRestRetryInterceptor::timeoutOfTheClientIsFinal()
{
    QRestClient client("");
    auto *counter = new Counter;
    client.addInterceptor(counter);
    // Added between the counter and the retry interceptor, so it sits inside each attempt, and the
    // retry interceptor is handed a reply that has already timed out.
    auto *timeout = new QRestTimeoutInterceptor;
    timeout->setTimeout(100);
    client.addInterceptor(timeout);
    auto *retry = new QRestRetryInterceptor;
    retry->setInterval(0);
    client.addInterceptor(retry);

    const auto outcome = watch(send(retry, chainRequest(server.url("/trickle/50/100"))));
    QTRY_VERIFY_WITH_TIMEOUT(outcome->settled, 10000);
    QCOMPARE(outcome->reply->error(), QNetworkReply::ProxyTimeoutError);
    QCOMPARE(outcome->reply->errorString(), QStringLiteral("The request is timeout."));
    // Three retries with no pause were available, so a single send shows that 104 was judged
    // final.
    QCOMPARE(counter->seen.size(), 1);
    outcome->reply->deleteLater();
}

// A server whose answer does not fit the response device ends in 299, which is not retried;
// a whole resource sent for a resumed download goes into a file from its start.
void tst_QRestRetryInterceptor::responseDeviceFailuresAreFinal_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("device");
    // Number of bytes the device holds beforehand; above 0 the download is a resumed one, with 0
    // it starts fresh.
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("error");

    QTest::newRow("wrong Content-Range") << QByteArray("/bad-range/3000") << QByteArray("buffer") << 100
                                         << int(QNetworkReply::UnknownContentError);
    // The server ignores the range and sends the whole resource. A buffer ends in an error, while
    // the file in the next row is started over and succeeds.
    QTest::newRow("200 for a range, buffer") << QByteArray("/bytes/3000") << QByteArray("buffer") << 100
                                             << int(QNetworkReply::UnknownContentError);
    QTest::newRow("200 for a range, file") << QByteArray("/bytes/3000") << QByteArray("file") << 100
                                           << int(QNetworkReply::NoError);
    QTest::newRow("right range, file") << QByteArray("/range/3000") << QByteArray("file") << 100
                                       << int(QNetworkReply::NoError);
    // 200000 bytes for a device built with a limit of 1000, so the transfer itself is good and the
    // writing fails.
    QTest::newRow("larger than the device") << QByteArray("/bytes/200000") << QByteArray("small") << 0
                                            << int(QNetworkReply::UnknownContentError);
}

void tst_QRestRetryInterceptor::responseDeviceFailuresAreFinal()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, device);
    QFETCH(int, held);
    QFETCH(int, error);

    QRestClient client(server.url("").toEncoded().constData());
    auto *counter = new Counter;
    client.addInterceptor(counter);
    auto *retry = new QRestRetryInterceptor;
    retry->setInterval(0);
    client.addInterceptor(retry);

    // The number at the end of the path is the size of the resource: "/bytes/3000" gives 3000
    // expected bytes.
    const QByteArray whole = FaultServer::body(path.mid(path.lastIndexOf('/') + 1).toInt());
    QBuffer buffer;
    buffer.setData(whole.left(held));
    // All three targets are built for each row and one of them is used, which keeps them alive
    // until the call has settled.
    HeldFile part(whole.left(held));
    QVERIFY2(part.isValid(), qPrintable(part.errorString()));
    LimitedDevice small(1000);
    QVERIFY(small.open(QIODevice::WriteOnly));
    QIODevice *target = device == "buffer" ? static_cast<QIODevice *>(&buffer)
                      : device == "file"   ? static_cast<QIODevice *>(part.file())
                                           : static_cast<QIODevice *>(&small);

    QRestRequest request(QRestRequest::GET, path.constData());
    // Asks to resume in the rows that hold 100 bytes, so the held part must be the true start of
    // the resource.
    request.setResponseBody(target, held > 0);
    const Outcome outcome = settle(client.request(request), 20000);
    QVERIFY(outcome.settled);
    QCOMPARE(outcome.fulfilled ? 0 : outcome.code, error);
    // One send in the successful rows as well: a file started over is filled from the answer
    // already coming in, without a second request.
    QCOMPARE(counter->seen.size(), 1);
    // Holds for both file rows: the rest was added behind the 100 bytes, or the whole resource
    // replaced them. Anything doubled or left over would change the contents.
    if (device == "file")
        QCOMPARE(part.contents(), whole);
}

// The README's client: a time-out and a retry interceptor, requests sent with request().
void tst_QRestRetryInterceptor::clientWithRetryAndTimeout_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("retryTimes"); // -100: none given
    QTest::addColumn<int>("timeout");    // -100: none given
    QTest::addColumn<int>("code");       // 0: resolved
    QTest::addColumn<int>("sends");

    QTest::newRow("answer") << QByteArray("/get") << -100 << -100 << 0 << 1;
    // The interceptor's 2 retries apply: three sends, and the last error, 401, becomes the code.
    QTest::newRow("500 retried") << QByteArray("/status/500") << -100 << -100 << 401 << 3;
    // The 0 given with the request beats the interceptor's 2.
    QTest::newRow("500, once") << QByteArray("/status/500") << 0 << -100 << 401 << 1;
    QTest::newRow("503 final") << QByteArray("/status/503") << -100 << -100 << 403 << 1;
    // 200 ms from the request end a call that takes about three seconds, and 104 is not retried in
    // spite of the 2 retries.
    QTest::newRow("slow: own time-out") << QByteArray("/delay/3") << -100 << 200 << 104 << 1;
    // Zero turns the time-out off for this request; otherwise the interceptor's 500 would end it.
    QTest::newRow("slow: no time-out") << QByteArray("/delay/1") << -100 << 0 << 0 << 1;
}

void tst_QRestRetryInterceptor::clientWithRetryAndTimeout()
{
    QFETCH(QByteArray, path);
    QFETCH(int, retryTimes);
    QFETCH(int, timeout);
    QFETCH(int, code);
    QFETCH(int, sends);

    QRestClient client(httpbin.url("").toEncoded().constData());
    auto *counter = new Counter;
    client.addInterceptor(counter);
    auto *timeouts = new QRestTimeoutInterceptor;
    timeouts->setTimeout(500); // /delay/1 outlasts it
    // The order matters: added before the retry interceptor, the time-out runs within each attempt
    // and not around all of them with their pauses.
    client.addInterceptor(timeouts);
    auto *retry = new QRestRetryInterceptor;
    retry->setTimes(2);
    retry->setInterval(50);
    client.addInterceptor(retry);

    QRestRequest request(QRestRequest::GET, path.constData());
    // The argument is added only when the row gives one, so the other rows show what the
    // interceptor's own settings do.
    if (retryTimes != -100)
        request.addArgument(QRestRetryTimes(retryTimes));
    if (timeout != -100)
        request.addArgument(QRestTimeout(timeout));
    const Outcome outcome = settle(client.request(request), 20000);
    QVERIFY(outcome.settled);
    QCOMPARE(outcome.fulfilled ? 0 : outcome.code, code);
    QCOMPARE(counter->seen.size(), sends);
    // httpbin echoes the requested address in its JSON answer, so this shows that the body came
    // through and not just a good status.
    if (code == 0)
        QVERIFY(outcome.body.contains("\"url\""));
}

QTEST_MAIN(tst_QRestRetryInterceptor)

#include "tst_qrestretryinterceptor.moc"
