// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qrestclient.h"
#include "qrestclient_p.h"
#include "qrestrequest.h"

#include <QtCore/qurl.h>
#include <QtNetwork/qhttpmultipart.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkproxy.h>

QRestClientPrivate::QRestClientPrivate(QRestClient *client, const char *baseUrl, QFlags<QRestJson::Flag> flags)
    : manager(new QNetworkAccessManager(client)),
      baseUrl(baseUrl),
      head(client),
      json(flags),
      baseUrlText(QString::fromUtf8(this->baseUrl))
{
}

QRestClient::QRestClient(const char *baseUrl, QFlags<QRestJson::Flag> flags)
    : QRestInterceptor(nullptr),
      d(new QRestClientPrivate(this, baseUrl, flags))
{
}

QRestClient::~QRestClient()
{
    delete d->manager;
}

const QByteArray &QRestClient::baseUrl() const
{
    return d->baseUrl;
}

void QRestClient::setBaseUrl(const QByteArray &url)
{
    d->baseUrl = url;
    d->baseUrlText = QString::fromUtf8(url);
}

const QMap<const char *, QByteArray> &QRestClient::baseHeaders() const
{
    return d->baseHeaders;
}

void QRestClient::setBaseHeader(const char *name, const QByteArray &value)
{
    d->baseHeaders.insert(name, value);
}

QByteArray QRestClient::proxyUrl() const
{
    const QNetworkProxy proxy = d->manager->proxy();
    QString scheme;
    if (proxy.type() == QNetworkProxy::HttpProxy)
        scheme = QStringLiteral("http");
    else if (proxy.type() == QNetworkProxy::Socks5Proxy)
        scheme = QStringLiteral("sock5");
    else
        return QByteArray();
    QUrl url;
    url.setScheme(scheme);
    url.setHost(proxy.hostName(), QUrl::DecodedMode);
    url.setPort(proxy.port());
    return url.toEncoded(QUrl::FullyEncoded);
}

void QRestClient::setProxyUrl(const QByteArray &url)
{
    const QUrl parsed(QString::fromUtf8(url), QUrl::TolerantMode);
    const QString scheme = parsed.scheme();
    QNetworkProxy proxy(QNetworkProxy::DefaultProxy);
    if (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) {
        proxy.setType(QNetworkProxy::HttpProxy);
    } else if (scheme.compare(QLatin1String("sock5"), Qt::CaseInsensitive) == 0
               || scheme.compare(QLatin1String("socks5"), Qt::CaseInsensitive) == 0) {
        // "socks5" is the scheme everyone writes; falling back to the default proxy for it
        // would quietly bypass the proxy the caller asked for.
        proxy.setType(QNetworkProxy::Socks5Proxy);
    }
    proxy.setHostName(parsed.host(QUrl::FullyDecoded));
    proxy.setPort(quint16(parsed.port()));
    d->manager->setProxy(proxy);
}

QRestJson &QRestClient::json()
{
    return d->json;
}

void QRestClient::addInterceptor(QRestInterceptor *interceptor)
{
    interceptor->setNext(d->head);
    interceptor->setParent(this);
    d->head = interceptor;
    interceptor->attached(this);
}

void QRestClient::removeInterceptor(QRestInterceptor *interceptor)
{
    if (interceptor == this)
        return;
    if (d->head == interceptor) {
        d->head = interceptor->next();
    } else {
        QRestInterceptor *previous = d->head;
        while (previous != this && previous->next() != interceptor)
            previous = previous->next();
        if (previous == this)
            return;
        previous->setNext(interceptor->next());
    }
    interceptor->setNext(nullptr);
    interceptor->setParent(nullptr);
    interceptor->detached(this);
}

QRestInterceptor *QRestClient::interceptor(const QMetaObject &metaObject)
{
    for (QRestInterceptor *element = d->head; element; element = element == this ? nullptr : element->next()) {
        if (element->metaObject() == &metaObject)
            return element;
    }
    return nullptr;
}

QRestInterceptor *QRestClient::interceptor(const QByteArray &className)
{
    for (QRestInterceptor *element = d->head; element; element = element == this ? nullptr : element->next()) {
        if (className == element->metaObject()->className())
            return element;
    }
    return nullptr;
}

QList<QRestInterceptor *> QRestClient::interceptors()
{
    QList<QRestInterceptor *> list;
    for (QRestInterceptor *element = d->head; element; element = element == this ? nullptr : element->next())
        list.prepend(element);
    return list;
}

QtPromise::QPromise<QNetworkReply *> QRestClient::intercept(QNetworkRequest &request)
{
    const int method = request.attribute(AttributeMethod).toInt();
    const QVariant body = request.attribute(AttributeBody);
    QHttpMultiPart *multiPart = body.value<QHttpMultiPart *>();
    QIODevice *device = multiPart ? nullptr : body.value<QIODevice *>();
    const QByteArray bytes = multiPart || device ? QByteArray() : body.toByteArray();

    QNetworkAccessManager *manager = d->manager;
    QNetworkReply *reply = nullptr;
    const auto sendWithBody = [&](const QByteArray &verb) {
        if (multiPart)
            return manager->sendCustomRequest(request, verb, multiPart);
        if (device)
            return manager->sendCustomRequest(request, verb, device);
        return manager->sendCustomRequest(request, verb, bytes);
    };
    switch (method) {
    case QRestRequest::HEAD:
        reply = manager->head(request);
        break;
    case QRestRequest::GET:
        reply = manager->get(request);
        break;
    case QRestRequest::PUT:
        reply = multiPart ? manager->put(request, multiPart)
                          : device ? manager->put(request, device) : manager->put(request, bytes);
        break;
    case QRestRequest::POST:
        reply = multiPart ? manager->post(request, multiPart)
                          : device ? manager->post(request, device) : manager->post(request, bytes);
        break;
    case QRestRequest::DELETE:
        reply = bytes.isEmpty() ? manager->deleteResource(request) : manager->sendCustomRequest(request, "DELETE", bytes);
        break;
    default:
        reply = sendWithBody("PATCH");
        break;
    }
    // The multipart body lives as long as the reply that sends it; a later attempt adopts it anew.
    if (multiPart && (method == QRestRequest::PUT || method == QRestRequest::POST || method == QRestRequest::PATCH))
        multiPart->setParent(reply);

    return QtPromise::QPromise<QNetworkReply *>(
        [this, reply](const QtPromise::QPromiseResolve<QNetworkReply *> &resolve,
                      const QtPromise::QPromiseReject<QNetworkReply *> &) {
            const auto finish = [this, reply, resolve]() {
                if (reply->error() != QNetworkReply::NoError)
                    Q_EMIT onErrorReply(reply);
                resolve(reply);
            };
            if (reply->isFinished())
                finish();
            else
                connect(reply, &QNetworkReply::finished, this, finish, Qt::QueuedConnection);
        });
}
