// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QRESTRETRYINTERCEPTOR_H
#define QRESTRETRYINTERCEPTOR_H

#include <qrestinterceptor.h>

#include <QtCore/qiodevice.h>
#include <QtCore/qpointer.h>

/*!
    Sends a request again after a recoverable failure: network-layer errors (connection refused
    or reset, Qt's own time-out, TLS), protocol errors and HTTP 5xx other than 503. Aborts (5),
    proxy errors (the client's own time-out, 104, among them) and content errors (HTTP 4xx, 299)
    are final. Retries go by error class whatever the method, so a POST is sent again too; give
    such a request the attribute RetryTimes 0 to send it once.

    \code
    auto *retry = new QRestRetryInterceptor;
    retry->setTimes(2);       // at most 3 sends
    retry->setInterval(500);  // 500 ms before each new send
    client.addInterceptor(retry);
    \endcode

    A request's attributes RetryTimes and RetryInterval override the properties; a negative
    count retries without limit. Each new send passes only the elements after this interceptor,
    starts from the request as the previous attempt sent it and keeps its trace id. A rejection
    from further down passes through unretried.

    Every send carries the whole body: a device body is sent again from where the first send
    started reading. A body that cannot be read twice, a multipart body or a sequential device
    (a socket, a process), is sent once: its request is not retried.

    When the interceptor is destroyed while a request waits for its next attempt or for an
    attempt's reply, that request is not sent again: removed and deleted on its own, it lets the
    call end with the last attempt's reply; destroyed with its client, the request's promise stays
    pending, as the client's other requests do when it goes away. A negative interval waits 0 ms.
*/
class PALOMER_EXPORT QRestRetryInterceptor : public QRestInterceptor
{
    Q_OBJECT
    Q_PROPERTY(int times MEMBER m_times)
    Q_PROPERTY(int interval MEMBER m_interval)

public:
    QRestRetryInterceptor();
    ~QRestRetryInterceptor() override;

    //! How many times a request may be sent again (3); a request is sent at most times() + 1 times.
    int times() const;
    void setTimes(int times);
    //! Milliseconds to wait before each new send (1000).
    int interval() const;
    void setInterval(int interval);

private:
    QtPromise::QPromise<QNetworkReply *> intercept(QNetworkRequest &request) override;
    // body.start: where a device body starts, NoRewind for a body that needs no rewinding, or
    // SendOnce for one that cannot be sent again (a multipart body, a sequential device).
    struct BodyRewind
    {
        qint64 start;
        QPointer<QIODevice> device;
    };
    QtPromise::QPromise<QNetworkReply *> process(QNetworkRequest &request, int times, int attempt,
                                                 const BodyRewind &body);
    bool recoverable(QNetworkReply *reply, QNetworkReply::NetworkError error);

    int m_times = 3;
    int m_interval = 1000;
};

#endif // QRESTRETRYINTERCEPTOR_H
