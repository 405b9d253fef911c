// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qresttimeoutinterceptor.h"

#include <qrestrequest_p.h>

// Writes the default time-out into requests as an attribute before passing them on; it runs no
// timer itself.
QRestTimeoutInterceptor::QRestTimeoutInterceptor() = default;

QRestTimeoutInterceptor::~QRestTimeoutInterceptor() = default;

int QRestTimeoutInterceptor::timeout() const
{
    return m_timeout;
}

void QRestTimeoutInterceptor::setTimeout(int timeout)
{
    m_timeout = timeout;
}

QtPromise::QPromise<QNetworkReply *> QRestTimeoutInterceptor::intercept(QNetworkRequest &request)
{
    // Validity decides, not the value, so a request whose own attribute is 0 keeps it.
    if (m_timeout != 0 && !request.attribute(QRestAttributes::TimeoutAttribute).isValid())
        request.setAttribute(QRestAttributes::TimeoutAttribute, m_timeout);
    return processNext(request);
}
