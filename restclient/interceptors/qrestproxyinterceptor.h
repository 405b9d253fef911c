// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QRESTPROXYINTERCEPTOR_H
#define QRESTPROXYINTERCEPTOR_H

#include <qrestinterceptor.h>

#include <QtCore/qbytearray.h>

/*!
    Sets a client's proxy when it is added to the client, then removes and deletes itself:
    once addInterceptor() returns, the object no longer exists. Subclasses give the URL.

    \code
    class CorporateProxy : public QRestProxyInterceptor
    {
    public:
        CorporateProxy() { setUrl("http://proxy.example.com:3128"); }
    };
    client.addInterceptor(new CorporateProxy);
    \endcode

    It answers QRestInterceptor's meta-object.
*/
class PALOMER_EXPORT QRestProxyInterceptor : public QRestInterceptor
{
public:
    QRestProxyInterceptor();
    ~QRestProxyInterceptor() override;

protected:
    void setUrl(const QByteArray &url);

private:
    void attached(QRestClient *client) override;
    QtPromise::QPromise<QNetworkReply *> intercept(QNetworkRequest &request) override;

    QByteArray url;
};

#endif // QRESTPROXYINTERCEPTOR_H
