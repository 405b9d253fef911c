// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QRESTLOGINTERCEPTOR_H
#define QRESTLOGINTERCEPTOR_H

#include <qrestinterceptor.h>

#include <QtCore/qelapsedtimer.h>
#include <QtCore/qsharedpointer.h>
#include <QtCore/qstring.h>

#include <functional>

/*!
    Marks the requests that pass it for lifecycle logging; the lines go to the sink with the
    message type QtInfoMsg, not through Qt's logging, and are dropped without a sink.

    \code
    client.addInterceptor(QRestLogInterceptor::create([](QtMsgType, const QString &line) {
        qInfo().noquote() << line;
    }));
    \endcode

    Each network attempt gives two lines, with the call's trace id and the attempt number:

    \code
    restclient.lifecycle event=started trace_id=7 attempt=1 method=GET url=http://host/users/%3Credacted%3E?q=%3Credacted%3E
    restclient.lifecycle event=finished trace_id=7 attempt=1 status=200 x-request-id=abc duration_ms=12
    \endcode

    A failed attempt's finished line ends in " error=<NetworkError key> error_message=<text>".
    The logged URL holds no user info, the redacted path and no query value. When several log
    interceptors lie on one chain, the one nearest the client writes the lines.

    It answers QRestInterceptor's meta-object.
*/
class PALOMER_EXPORT QRestLogInterceptor : public QRestInterceptor
{
public:
    explicit QRestLogInterceptor(std::function<void(QtMsgType, const QString &)> sink = {});
    ~QRestLogInterceptor() override;

    //! A new interceptor without parent; the client it is added to becomes its owner.
    static QRestLogInterceptor *create(std::function<void(QtMsgType, const QString &)> sink);

private:
    QtPromise::QPromise<QNetworkReply *> intercept(QNetworkRequest &request) override;
    //! Counts the attempt in \a request, writes the start line and answers the attempt's timer.
    QSharedPointer<QElapsedTimer> beginAttempt(QNetworkRequest &request) const;
    //! Writes the finished line when \a reply finishes (at once if it has).
    void attach(QNetworkReply *reply, const QSharedPointer<QElapsedTimer> &timer) const;
    void log(QtMsgType type, const QString &message) const;
    void logFinished(QNetworkReply *reply, const QElapsedTimer &timer) const;

    friend class QRestClient;

    std::function<void(QtMsgType, const QString &)> sink;
};

#endif // QRESTLOGINTERCEPTOR_H
