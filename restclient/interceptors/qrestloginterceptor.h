// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QRESTLOGINTERCEPTOR_H
#define QRESTLOGINTERCEPTOR_H

#include <qrestinterceptor.h>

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
    void log(QtMsgType type, const QString &message) const;

    std::function<void(QtMsgType, const QString &)> sink;
};

#endif // QRESTLOGINTERCEPTOR_H
