// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qrestproxyinterceptor.h"

#include <qrestclient.h>

// Hands a proxy URL to the client on being attached and then disposes of itself, so the URL must
// be set beforehand and the object created with new.
QRestProxyInterceptor::QRestProxyInterceptor() = default;

QRestProxyInterceptor::~QRestProxyInterceptor() = default;

void QRestProxyInterceptor::setUrl(const QByteArray &url)
{
    this->url = url;
}

void QRestProxyInterceptor::attached(QRestClient *client)
{
    client->setProxyUrl(url);
    // Removal comes before deletion so that the client keeps no dangling pointer.
    client->removeInterceptor(this);
    delete this;
}

QtPromise::QPromise<QNetworkReply *> QRestProxyInterceptor::intercept(QNetworkRequest &request)
{
    return processNext(request);
}
