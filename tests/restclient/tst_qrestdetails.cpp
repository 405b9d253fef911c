// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "faultserver_p.h"

#include <qrestclient.h>
#include <qrestexception.h>
#include <qrestmockinterceptor.h>
#include <qrestrequest.h>
#include <qrestretryinterceptor.h>
#include <qreststathelper.h>

#include <QtCore/qdir.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest>

#include <climits>
#include <memory>
#include <type_traits>

// Multipart bodies of requests that never send them, mock paths with a trailing slash, the
// progress record's meta-object and methods outside the enumerators.

static_assert(std::is_same_v<std::underlying_type_t<QRestRequest::Method>, int>,
              "any int is a Method value, which the client refuses when it names no method");

namespace {

// What a promise came to, copied out of its handlers. A rejection fills code and message and
// leaves body null. If nothing settles in time, every field keeps its default, so check settled
// before reading the others.
struct Outcome
{
    bool settled = false;
    bool fulfilled = false;
    int code = 0;
    QByteArray message;
    QByteArray body;
};

// Runs the event loop until the promise settles or 10 seconds pass. Only a rejection with a
// QRestException is recorded; one of another type leaves settled false, just like a time-out.
Outcome settle(const QtPromise::QPromise<QByteArray> &promise)
{
    // Shared with both handlers, so a promise that settles after the wait has given up still
    // writes to live memory. The caller holds a copy and doesn't see such a late result.
    auto outcome = std::make_shared<Outcome>();
    promise
        .then([outcome](const QByteArray &body) {
            outcome->settled = true;
            outcome->fulfilled = true;
            outcome->body = body;
        })
        .fail([outcome](const QRestException &error) {
            outcome->settled = true;
            outcome->code = error.code();
            outcome->message = error.message();
        });
    (void)QTest::qWaitFor([outcome] { return outcome->settled; }, 10000);
    return *outcome;
}

} // namespace

class tst_QRestDetails : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void multipartBodyOnRetry_data();
    void multipartBodyOnRetry();
    void mockPath_data();
    void mockPath();
    void statHelperMetaObject();
    void methodOutsideEnumerators_data();
    void methodOutsideEnumerators();

private:
    // Serves all rows of all tests and keeps its list of requests, so the tests compare against
    // the count taken before their own call.
    FaultServer server;
};

void tst_QRestDetails::multipartBodyOnRetry_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QByteArray>("wireMethod");
    QTest::addColumn<int>("sends");

    // DELETE sends bytes only: the multipart body is not used up, so the call is retried.
    QTest::newRow("DELETE, body never sent") << int(QRestRequest::DELETE) << QByteArray("DELETE") << 2;
    // POST reads it once: sent once, not retried.
    QTest::newRow("POST, body sent once") << int(QRestRequest::POST) << QByteArray("POST") << 1;
}

void tst_QRestDetails::multipartBodyOnRetry()
{
    QFETCH(int, method);
    QFETCH(QByteArray, wireMethod);
    QFETCH(int, sends);

    // With an empty base the client relies on the absolute URL each request brings.
    QRestClient client("");
    auto *retry = new QRestRetryInterceptor;
    // One retry, with no pause, caps a call at two sends: the first try and one repeat.
    retry->setTimes(1);
    retry->setInterval(0);
    client.addInterceptor(retry);

    QRestRequest request(QRestRequest::Method(method), server.url("/status/500").toEncoded().constData());
    request.setBody(QByteArray("a"), {{"Content-Disposition", "form-data; name=\"a\""}}, QByteArray("part a"));
    const qsizetype before = server.requests.size();
    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.settled);
    // The HTTP status 500 comes back as Qt's network error code, not as the number 500.
    QCOMPARE(outcome.code, int(QNetworkReply::InternalServerError));
    QCOMPARE(server.requests.size() - before, sends);
    // Looks at each attempt, not just the last. For DELETE that means the entries before and
    // before + 1, both of which must have an empty body.
    for (qsizetype i = before; i < server.requests.size(); ++i) {
        const FaultServer::Request &seen = server.requests.at(i);
        QCOMPARE(seen.method, wireMethod);
        if (method == QRestRequest::DELETE)
            QCOMPARE(seen.body, QByteArray());
        else
            QVERIFY2(seen.body.contains("part a"), seen.body.constData());
    }
}

void tst_QRestDetails::mockPath_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("mocked");

    QTest::newRow("file") << QByteArray("/items") << true;
    QTest::newRow("file, path cleaned") << QByteArray("/other/../items") << true;
    // A trailing slash names a folder: no file answers it.
    QTest::newRow("trailing slash") << QByteArray("/items/") << false;
    QTest::newRow("root") << QByteArray("/") << false;
}

void tst_QRestDetails::mockPath()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, mocked);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("restful")));
    QFile file(dir.filePath(QStringLiteral("restful/items")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("from the file");
    // Closing flushes the bytes to disk before the interceptor opens the file.
    file.close();
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    // A failing check returns early, so the guard restores the directory on each way out. It's
    // declared after dir and therefore runs first, which moves the process out of the folder
    // before QTemporaryDir removes it.
    const auto restore = qScopeGuard([&previous] { QDir::setCurrent(previous); });

    QRestClient client(server.url("").toEncoded().constData());
    client.addInterceptor(new QRestMockInterceptor);
    const int before = int(server.requests.size());
    QRestRequest request(QRestRequest::GET, path.constData());
    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.settled);
    if (mocked) {
        QVERIFY(outcome.fulfilled);
        QCOMPARE(outcome.body, QByteArray("from the file"));
        // An unchanged count proves that the body came from the file alone.
        QCOMPARE(int(server.requests.size()), before);
    } else {
        QCOMPARE(outcome.code, int(QNetworkReply::ContentNotFoundError));
        QCOMPARE(int(server.requests.size()), before + 1);
        // The server sees "/items/" with its slash, so looking for a file hasn't altered the
        // request passed on.
        QCOMPARE(server.requests.last().path, path);
    }
}

// One signal, changed(), and no properties of its own: the counters are plain fields.
void tst_QRestDetails::statHelperMetaObject()
{
    const QMetaObject &meta = QRestStatHelper::staticMetaObject;
    QCOMPARE(QByteArray(meta.className()), QByteArray("QRestStatHelper"));
    // Subtracting the offset leaves out what is inherited from base classes.
    QCOMPARE(meta.propertyCount() - meta.propertyOffset(), 0);
    QCOMPARE(meta.methodCount() - meta.methodOffset(), 1);
    const QMetaMethod changed = meta.method(meta.methodOffset());
    QCOMPARE(changed.methodSignature(), QByteArray("changed()"));
    QCOMPARE(changed.methodType(), QMetaMethod::Signal);
}

void tst_QRestDetails::methodOutsideEnumerators_data()
{
    QTest::addColumn<int>("method");
    QTest::newRow("6") << 6;
    QTest::newRow("-1") << -1;
    QTest::newRow("302") << 302;
    QTest::newRow("INT_MIN") << INT_MIN;
}

void tst_QRestDetails::methodOutsideEnumerators()
{
    QFETCH(int, method);

    QRestClient client("");
    const qsizetype before = server.requests.size();
    QRestRequest request(QRestRequest::Method(method), server.url("/echo").toEncoded().constData());
    // The request stores the number unchecked; the refusal comes only when the client is asked to
    // send it.
    QCOMPARE(int(request.method()), method);
    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.settled);
    // The refusal arrives as a rejected promise, so callers handle it like a network error.
    QCOMPARE(outcome.code, int(QNetworkReply::ProtocolInvalidOperationError));
    // The number is printed in decimal with its sign, as in "Unsupported request method: -1".
    QCOMPARE(outcome.message, "Unsupported request method: " + QByteArray::number(method));
    QCOMPARE(server.requests.size(), before);
}

QTEST_GUILESS_MAIN(tst_QRestDetails)
#include "tst_qrestdetails.moc"
