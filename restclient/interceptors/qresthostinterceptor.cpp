// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qresthostinterceptor.h"

#include <QtCore/qurl.h>

QRestHostInterceptor::QRestHostInterceptor() = default;

QRestHostInterceptor::~QRestHostInterceptor() = default;

QString QRestHostInterceptor::mapHost(const QString &host)
{
    return host;
}

QtPromise::QPromise<QNetworkReply *> QRestHostInterceptor::intercept(QNetworkRequest &request)
{
    QUrl url = request.url();
    const QString host = url.host(QUrl::FullyDecoded);
    const QString mapped = mapHost(host);
    // With the default mapHost() the names match and the request's URL is left alone.
    if (mapped != host) {
        // DecodedMode pairs with the FullyDecoded read above: a percent sign in the mapped name is
        // taken literally.
        url.setHost(mapped, QUrl::DecodedMode);
        request.setUrl(url);
    }
    return processNext(request);
}
