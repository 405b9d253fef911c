// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qrestinterceptor.h"

// Links interceptors into a chain through an unowned m_next: processNext() passes the request by
// reference to the successor's intercept() and returns its promise, so a successor must be set
// before it runs.
QRestInterceptor::QRestInterceptor(QRestInterceptor *next)
    : QObject(nullptr),
      m_next(next)
{
}

QRestInterceptor::~QRestInterceptor() = default;

QRestInterceptor *QRestInterceptor::next()
{
    return m_next;
}

void QRestInterceptor::setNext(QRestInterceptor *next)
{
    m_next = next;
}

void QRestInterceptor::attached(QRestClient *)
{
}

void QRestInterceptor::detached(QRestClient *)
{
}

QtPromise::QPromise<QNetworkReply *> QRestInterceptor::processNext(QNetworkRequest &request)
{
    Q_ASSERT(m_next);
    return m_next->intercept(request);
}
