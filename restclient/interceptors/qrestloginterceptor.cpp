// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qrestloginterceptor.h"

#include <qrestrequest.h>
#include <qrestrequest_p.h>

#include <QtCore/qmetaobject.h>
#include <QtCore/qurlquery.h>

namespace {

// Turns the method number kept in AttributeMethod into its name by using it as an index, so the
// order of the names must follow that numbering: 1 gives "GET", while -1 or 6 lies outside the
// array and gives "UNKNOWN".
QString methodName(int method)
{
    static const char *const names[] = { "HEAD", "GET", "PUT", "POST", "DELETE", "PATCH" };
    if (method < 0 || method >= int(std::size(names)))
        return QStringLiteral("UNKNOWN");
    return QString::fromLatin1(names[method]);
}

// The URL as the lines show it: redacted path, no query value, no user info.
QString logUrl(const QNetworkRequest &request)
{
    QUrl url = request.url();
    const QVariant redacted = request.attribute(QRestAttributes::RedactedPathAttribute);
    // DecodedMode takes the text literally, so a "%" in it is encoded and "<redacted>" comes out
    // as "%3Credacted%3E".
    if (redacted.isValid())
        url.setPath(redacted.toString(), QUrl::DecodedMode);
    if (url.hasQuery()) {
        // The keys stay visible and are read in encoded form, so a key holding "%26" is not split
        // when the query is put together again: "q=pear&n=2" becomes "q=<redacted>&n=<redacted>"
        // before encoding.
        QList<std::pair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyEncoded);
        const QString marker = QStringLiteral("<redacted>");
        for (auto &item : items)
            item.second = marker;
        QUrlQuery query;
        query.setQueryItems(items);
        url.setQuery(query);
    }
    return QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded | QUrl::RemoveUserInfo));
}

} // namespace

QRestLogInterceptor::QRestLogInterceptor(std::function<void(QtMsgType, const QString &)> sink)
    : sink(std::move(sink))
{
}

QRestLogInterceptor::~QRestLogInterceptor() = default;

QRestLogInterceptor *QRestLogInterceptor::create(std::function<void(QtMsgType, const QString &)> sink)
{
    return new QRestLogInterceptor(std::move(sink));
}

QtPromise::QPromise<QNetworkReply *> QRestLogInterceptor::intercept(QNetworkRequest &request)
{
    // Nothing is logged here: the request only carries the pointer that leads to beginAttempt()
    // and attach(). Setting the attribute replaces the pointer of a log interceptor passed
    // earlier, so the last one passed writes the lines.
    request.setAttribute(AttributeLogInterceptor, QVariant::fromValue(this));
    return processNext(request);
}

QSharedPointer<QElapsedTimer> QRestLogInterceptor::beginAttempt(QNetworkRequest &request) const
{
    // A missing attribute reads as 0, so the first send is attempt 1. A retry starts from the
    // previous reply's request, which still holds the 1, and so becomes attempt 2, logged as
    // "retry_started".
    const int attempt = request.attribute(AttributeTraceAttempt).toInt() + 1;
    request.setAttribute(AttributeTraceAttempt, attempt);
    auto timer = QSharedPointer<QElapsedTimer>::create();
    timer->start();
    // The line costs a URL rebuild; without a sink nobody reads it.
    if (sink) {
        // All values go into one arg() call, which does not look for placeholders in inserted
        // text. With chained calls, the "%3" in a URL's "%3Credacted%3E" could be taken for a
        // placeholder.
        log(QtInfoMsg,
            QStringLiteral("restclient.lifecycle event=%1 trace_id=%2 attempt=%3 method=%4 url=%5")
                .arg(attempt == 1 ? QStringLiteral("started") : QStringLiteral("retry_started"),
                     QString::number(request.attribute(AttributeTraceId).toULongLong()),
                     QString::number(attempt),
                     methodName(request.attribute(AttributeMethod).toInt()),
                     logUrl(request)));
    }
    return timer;
}

void QRestLogInterceptor::attach(QNetworkReply *reply, const QSharedPointer<QElapsedTimer> &timer) const
{
    if (!sink)
        return;
    // A finished reply has already emitted finished() and will not do so again, so a connection
    // made now would never write the line.
    if (reply->isFinished()) {
        logFinished(reply, *timer);
        return;
    }
    // The lambda's copy of the shared pointer keeps the timer alive until the reply finishes. With
    // this as context object, the connection ends when the interceptor is destroyed, so the lambda
    // never runs on a dead one.
    connect(reply, &QNetworkReply::finished, this, [this, reply, timer] { logFinished(reply, *timer); });
}

void QRestLogInterceptor::logFinished(QNetworkReply *reply, const QElapsedTimer &timer) const
{
    // The reply's request carries the trace id and attempt number set before sending, which lets
    // this line be matched with its start line.
    const QNetworkRequest request = reply->request();
    QByteArray requestId = reply->rawHeader("x-request-id");
    if (requestId.isEmpty())
        requestId = "-";
    // The status is empty when no HTTP response arrived, as after a refused connection.
    QString line = QStringLiteral("restclient.lifecycle event=finished trace_id=%1 attempt=%2 status=%3 "
                                  "x-request-id=%4 duration_ms=%5")
                       .arg(QString::number(request.attribute(AttributeTraceId).toULongLong()),
                            QString::number(request.attribute(AttributeTraceAttempt).toInt()),
                            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toString(),
                            QString::fromLatin1(requestId),
                            QString::number(timer.elapsed()));
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError) {
        static const QMetaEnum errors =
            QNetworkReply::staticMetaObject.enumerator(QNetworkReply::staticMetaObject.indexOfEnumerator("NetworkError"));
        // valueToKey() gives null for a value the enum does not name, hence the fallback below.
        const char *key = errors.valueToKey(error);
        line += QStringLiteral(" error=%1 error_message=%2")
                    .arg(QString::fromLatin1(key ? key : "UnknownError"), reply->errorString());
    }
    log(QtInfoMsg, line);
}

void QRestLogInterceptor::log(QtMsgType type, const QString &message) const
{
    // Calling an empty std::function would throw std::bad_function_call.
    if (sink)
        sink(type, message);
}
