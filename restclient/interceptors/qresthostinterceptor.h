// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QRESTHOSTINTERCEPTOR_H
#define QRESTHOSTINTERCEPTOR_H

#include <qrestinterceptor.h>

#include <QtCore/qstring.h>

/*!
    Rewrites the host of every request through mapHost(), which subclasses override.

    \code
    class StagingHosts : public QRestHostInterceptor
    {
    protected:
        QString mapHost(const QString &host) override
        {
            return host == QLatin1String("api.example.com") ? QStringLiteral("staging.example.com") : host;
        }
    };
    \endcode

    It answers QRestInterceptor's meta-object: a look-up by the class name
    "QRestHostInterceptor" does not find it, one by "QRestInterceptor" does.
*/
class PALOMER_EXPORT QRestHostInterceptor : public QRestInterceptor
{
public:
    QRestHostInterceptor();
    ~QRestHostInterceptor() override;

protected:
    //! The host to use for a request whose URL names \a host; the default keeps it.
    virtual QString mapHost(const QString &host);

private:
    QtPromise::QPromise<QNetworkReply *> intercept(QNetworkRequest &request) override;
};

#endif // QRESTHOSTINTERCEPTOR_H
