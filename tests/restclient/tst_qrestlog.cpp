// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "httpbinserver_p.h"
#include "methodsetter_p.h"
#include "outcome_p.h"

#include <qrestarguments.h>
#include <qrestclient.h>
#include <qrestexception.h>
#include <qrestloginterceptor.h>
#include <qrestrequest.h>

#include <QtCore/qregularexpression.h>
#include <QtTest>

namespace {

struct Lines
{
    QList<QtMsgType> types;
    QStringList lines;

    std::function<void(QtMsgType, const QString &)> sink()
    {
        return [this](QtMsgType type, const QString &line) {
            types.append(type);
            lines.append(line);
        };
    }
};

// Sends an attempt again from the reply's copy of the request until \a times are used up.
class Resender : public QRestInterceptor
{
public:
    explicit Resender(int times) : times(times) {}

    QtPromise::QPromise<QNetworkReply *> intercept(QNetworkRequest &request) override
    {
        return processNext(request).then([this](QNetworkReply *reply) -> QtPromise::QPromise<QNetworkReply *> {
            if (reply->error() == QNetworkReply::NoError || times-- <= 0)
                return QtPromise::QPromise<QNetworkReply *>::resolve(reply);
            QNetworkRequest again = reply->request();
            reply->deleteLater();
            return intercept(again);
        });
    }

    int times;
};

const QString finishedPattern = QStringLiteral(
    "restclient\\.lifecycle event=finished trace_id=(\\d+) attempt=(\\d+) status=(\\d*) x-request-id=(\\S+) "
    "duration_ms=(\\d+)(?: error=(\\w+) error_message=(.*))?");

QRegularExpressionMatch finished(const QString &line)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(finishedPattern)).match(line);
}

} // namespace

class tst_QRestLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void successLines_data();
    void successLines();
    void logUrl_data();
    void logUrl();
    void connectionError();
    void timeoutError();
    void unknownMethod_data();
    void unknownMethod();
    void retriedTwice();
    void withoutSink();
    void nearestInterceptorWrites();
    void lookupByClassName();

private:
    HttpbinServer httpbin;
};

void tst_QRestLog::initTestCase()
{
    QVERIFY2(httpbin.start(), qPrintable(httpbin.errorString()));
}

void tst_QRestLog::successLines_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("requestId");
    QTest::newRow("no x-request-id") << QStringLiteral("/get") << QStringLiteral("-");
    QTest::newRow("x-request-id") << QStringLiteral("/response-headers?x-request-id=abc-42") << QStringLiteral("abc-42");
    QTest::newRow("empty x-request-id") << QStringLiteral("/response-headers?x-request-id=") << QStringLiteral("-");
}

void tst_QRestLog::successLines()
{
    QFETCH(QString, path);
    QFETCH(QString, requestId);
    Lines log;
    QRestClient client("");
    client.addInterceptor(QRestLogInterceptor::create(log.sink()));
    QRestRequest request(QRestRequest::GET, httpbin.url(path).toEncoded().constData());
    auto promise = client.request(request);
    QVERIFY(settle(promise).settled);
    QVERIFY(promise.isFulfilled());

    QCOMPARE(log.lines.size(), 2);
    QCOMPARE(log.types, (QList<QtMsgType>{QtInfoMsg, QtInfoMsg}));
    const QRegularExpression start(QRegularExpression::anchoredPattern(QStringLiteral(
        "restclient\\.lifecycle event=started trace_id=(\\d+) attempt=1 method=GET url=(\\S+)")));
    const QRegularExpressionMatch started = start.match(log.lines.at(0));
    QVERIFY2(started.hasMatch(), qPrintable(log.lines.at(0)));
    QVERIFY(started.captured(1).toULongLong() > 0);
    const QRegularExpressionMatch end = finished(log.lines.at(1));
    QVERIFY2(end.hasMatch(), qPrintable(log.lines.at(1)));
    QCOMPARE(end.captured(1), started.captured(1));
    QCOMPARE(end.captured(2), QStringLiteral("1"));
    QCOMPARE(end.captured(3), QStringLiteral("200"));
    QCOMPARE(end.captured(4), requestId);
    QVERIFY(end.captured(6).isNull());
}

void tst_QRestLog::logUrl_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("pathArgument");
    QTest::addColumn<QString>("logged");

    QTest::newRow("path argument") << QByteArray("/anything/users/{id}") << true
                                   << QStringLiteral("/anything/users/%3Credacted%3E");
    QTest::newRow("query values, duplicates kept")
        << QByteArray("/anything?q=a&q=b&page=2") << false
        << QStringLiteral("/anything?q=%3Credacted%3E&q=%3Credacted%3E&page=%3Credacted%3E");
    QTest::newRow("path argument and query") << QByteArray("/anything/users/{id}?token=s3cret") << true
                                             << QStringLiteral("/anything/users/%3Credacted%3E?token=%3Credacted%3E");
    QTest::newRow("user info") << QByteArray("@/anything/plain") << false << QStringLiteral("/anything/plain");
}

void tst_QRestLog::logUrl()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, pathArgument);
    QFETCH(QString, logged);

    Lines log;
    const QByteArray origin = "http://127.0.0.1:" + QByteArray::number(httpbin.serverPort());
    QByteArray base = origin;
    if (path.startsWith('@')) {
        base = "http://alice:secret@127.0.0.1:" + QByteArray::number(httpbin.serverPort());
        path = path.mid(1);
    }
    QRestClient client(base.constData());
    client.addInterceptor(QRestLogInterceptor::create(log.sink()));
    QRestRequest request(QRestRequest::GET, path.constData());
    if (pathArgument)
        request.addArgument(QRestPath<int>("id", 7));
    auto promise = client.request(request);
    QVERIFY(settle(promise).settled);
    QVERIFY(promise.isFulfilled());
    QVERIFY(!log.lines.isEmpty());
    QVERIFY2(log.lines.first().endsWith(QStringLiteral(" url=") + QString::fromLatin1(origin) + logged),
             qPrintable(log.lines.first()));
    QVERIFY(!log.lines.first().contains(QLatin1String("secret")));
    QVERIFY(!log.lines.first().contains(QLatin1String("alice")));
}

void tst_QRestLog::connectionError()
{
    Lines log;
    QRestClient client("");
    client.addInterceptor(QRestLogInterceptor::create(log.sink()));
    QRestRequest request(QRestRequest::GET, "http://127.0.0.1:1/nothing");
    auto promise = client.request(request);
    QVERIFY(settle(promise).settled);
    QVERIFY(promise.isRejected());
    QCOMPARE(log.lines.size(), 2);
    const QRegularExpressionMatch end = finished(log.lines.at(1));
    QVERIFY2(end.hasMatch(), qPrintable(log.lines.at(1)));
    QCOMPARE(end.captured(3), QString());
    QCOMPARE(end.captured(4), QStringLiteral("-"));
    QCOMPARE(end.captured(6), QStringLiteral("ConnectionRefusedError"));
    QVERIFY(!end.captured(7).isEmpty());
}

void tst_QRestLog::timeoutError()
{
    Lines log;
    QRestClient client("");
    client.addInterceptor(QRestLogInterceptor::create(log.sink()));
    QRestRequest request(QRestRequest::GET, httpbin.url("/delay/3").toEncoded().constData());
    request.setAttribute(QRestRequest::Timeout, 200);
    auto promise = client.request(request);
    QVERIFY(settle(promise).settled);
    QVERIFY(promise.isRejected());
    QCOMPARE(log.lines.size(), 2);
    const QRegularExpressionMatch end = finished(log.lines.at(1));
    QVERIFY2(end.hasMatch(), qPrintable(log.lines.at(1)));
    QCOMPARE(end.captured(6), QStringLiteral("ProxyTimeoutError"));
    QCOMPARE(end.captured(7), QStringLiteral("The request is timeout."));
}

void tst_QRestLog::unknownMethod_data()
{
    QTest::addColumn<int>("method");
    QTest::newRow("6") << 6;
    QTest::newRow("-1") << -1;
}

void tst_QRestLog::unknownMethod()
{
    QFETCH(int, method);
    Lines log;
    QRestClient client("");
    client.addInterceptor(QRestLogInterceptor::create(log.sink()));
    client.addInterceptor(new MethodSetter(method));
    QRestRequest request(QRestRequest::GET, httpbin.url("/anything").toEncoded().constData());
    auto promise = client.request(request);
    QVERIFY(settle(promise).settled);
    QVERIFY(promise.isRejected());
    QCOMPARE(log.lines.size(), 1);
    QVERIFY2(log.lines.first().contains(QLatin1String(" attempt=1 method=UNKNOWN url=")), qPrintable(log.lines.first()));
}

void tst_QRestLog::retriedTwice()
{
    Lines log;
    QRestClient client("");
    client.addInterceptor(QRestLogInterceptor::create(log.sink()));
    client.addInterceptor(new Resender(2));
    QRestRequest request(QRestRequest::GET, httpbin.url("/status/500").toEncoded().constData());
    auto promise = client.request(request);
    QVERIFY(settle(promise).settled);
    QVERIFY(promise.isRejected());

    QCOMPARE(log.lines.size(), 6);
    QString traceId;
    const QStringList events = {QStringLiteral("started"), QStringLiteral("retry_started"), QStringLiteral("retry_started")};
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const QString &start = log.lines.at(2 * attempt - 2);
        QVERIFY2(start.startsWith(QStringLiteral("restclient.lifecycle event=") + events.at(attempt - 1) + QStringLiteral(" trace_id=")),
                 qPrintable(start));
        QVERIFY2(start.contains(QStringLiteral(" attempt=%1 method=GET ").arg(attempt)), qPrintable(start));
        const QRegularExpressionMatch end = finished(log.lines.at(2 * attempt - 1));
        QVERIFY2(end.hasMatch(), qPrintable(log.lines.at(2 * attempt - 1)));
        if (traceId.isNull())
            traceId = end.captured(1);
        QCOMPARE(end.captured(1), traceId);
        QCOMPARE(end.captured(2).toInt(), attempt);
        QCOMPARE(end.captured(3), QStringLiteral("500"));
        QCOMPARE(end.captured(6), QStringLiteral("InternalServerError"));
        QVERIFY(start.contains(QStringLiteral(" trace_id=") + traceId + QLatin1Char(' ')));
    }
}

void tst_QRestLog::withoutSink()
{
    QRestClient client("");
    auto *log = QRestLogInterceptor::create({});
    client.addInterceptor(log);
    QVariant marked;
    QVariant attempt;
    connect(&client, &QRestClient::onErrorReply, this, [&](QNetworkReply *reply) {
        marked = reply->request().attribute(AttributeLogInterceptor);
        attempt = reply->request().attribute(AttributeTraceAttempt);
    });
    QRestRequest request(QRestRequest::GET, httpbin.url("/status/404").toEncoded().constData());
    QVERIFY(settle(client.request(request)).settled);
    QCOMPARE(marked.value<QRestLogInterceptor *>(), log);
    QCOMPARE(attempt, QVariant(1));
}

void tst_QRestLog::nearestInterceptorWrites()
{
    Lines outer;
    Lines inner;
    QRestClient client("");
    client.addInterceptor(QRestLogInterceptor::create(inner.sink()));
    client.addInterceptor(QRestLogInterceptor::create(outer.sink()));
    QRestRequest request(QRestRequest::GET, httpbin.url("/get").toEncoded().constData());
    QVERIFY(settle(client.request(request)).settled);
    QCOMPARE(inner.lines.size(), 2);
    QVERIFY(outer.lines.isEmpty());
}

void tst_QRestLog::lookupByClassName()
{
    QRestClient client("");
    auto *log = QRestLogInterceptor::create({});
    client.addInterceptor(log);
    QCOMPARE(client.interceptor(QByteArray("QRestLogInterceptor")), nullptr);
    QCOMPARE(client.interceptor(QByteArray("QRestInterceptor")), log);
    QCOMPARE(log->parent(), &client);
}

QTEST_GUILESS_MAIN(tst_QRestLog)
#include "tst_qrestlog.moc"
