// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QRESTINTERCEPTOR_H
#define QRESTINTERCEPTOR_H

#include <palomer_export.h>

#include <QtCore/qobject.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtNetwork/qnetworkrequest.h>
#include <QtPromise>

class QRestClient;

/*!
    One element of a client's chain. A request passes the chain from its head to the client,
    the last element, which sends it; the reply comes back as the promise each element returns.

    \code
    class StampInterceptor : public QRestInterceptor
    {
    public:
        QtPromise::QPromise<QNetworkReply *> intercept(QNetworkRequest &request) override
        {
            request.setRawHeader("X-Stamp", "1");
            return processNext(request);
        }
    };
    client.addInterceptor(new StampInterceptor);   // the client owns it from now on
    \endcode

    The destructor does not unlink the interceptor: remove it from its chain (or let its
    client delete it) first.
*/
class PALOMER_EXPORT QRestInterceptor : public QObject
{
    Q_OBJECT

public:
    explicit QRestInterceptor(QRestInterceptor *next = nullptr);
    ~QRestInterceptor() override;

    QRestInterceptor *next();
    void setNext(QRestInterceptor *next);

    //! Called by a client when the interceptor has become the head of its chain.
    virtual void attached(QRestClient *client);
    //! Called by a client when the interceptor has left its chain.
    virtual void detached(QRestClient *client);
    //! Handles one attempt of one request; changes to \a request are seen further down.
    virtual QtPromise::QPromise<QNetworkReply *> intercept(QNetworkRequest &request) = 0;

protected:
    //! What the successor answers for \a request; the interceptor must have one.
    QtPromise::QPromise<QNetworkReply *> processNext(QNetworkRequest &request);

private:
    QRestInterceptor *m_next;
};

#endif // QRESTINTERCEPTOR_H
