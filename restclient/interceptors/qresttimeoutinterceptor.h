// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QRESTTIMEOUTINTERCEPTOR_H
#define QRESTTIMEOUTINTERCEPTOR_H

#include <qrestinterceptor.h>

/*!
    Gives every request that has no time-out of its own the default one, 10000 ms unless set.
    A request's own Timeout attribute wins; a default of 0 leaves requests without one.

    \code
    auto *timeout = new QRestTimeoutInterceptor;
    timeout->setTimeout(3000);
    client.addInterceptor(timeout);
    \endcode

    A request that runs out of time fails with QNetworkReply::ProxyTimeoutError (104), which the
    retry interceptor does not retry.
*/
class PALOMER_EXPORT QRestTimeoutInterceptor : public QRestInterceptor
{
    Q_OBJECT
    Q_PROPERTY(int timeout MEMBER m_timeout)

public:
    QRestTimeoutInterceptor();
    ~QRestTimeoutInterceptor() override;

    //! The default time-out in milliseconds; 0 sets none.
    int timeout() const;
    void setTimeout(int timeout);

private:
    QtPromise::QPromise<QNetworkReply *> intercept(QNetworkRequest &request) override;

    int m_timeout = 10000;
};

#endif // QRESTTIMEOUTINTERCEPTOR_H
