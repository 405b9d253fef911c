// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qrestloginterceptor.h"

#include <qrestrequest.h>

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
    request.setAttribute(AttributeLogInterceptor, QVariant::fromValue(this));
    return processNext(request);
}

void QRestLogInterceptor::log(QtMsgType type, const QString &message) const
{
    if (sink)
        sink(type, message);
}
