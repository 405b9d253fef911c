// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qrestclient.h"
#include "qrestclient_p.h"
#include "qrestexception.h"
#include "qrestloginterceptor.h"
#include "qrestrequest.h"
#include "qrestrequest_p.h"
#include "qreststathelper.h"

#include <QtCore/qfiledevice.h>
#include <QtCore/qpointer.h>
#include <QtCore/qtimer.h>
#include <QtCore/qurl.h>
#include <QtNetwork/qhttpmultipart.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkproxy.h>

#include <atomic>

namespace {

// Shared by every client of the process; the first request gets 1.
std::atomic<quint64> lastTraceId{0};

// setError() is protected; a member pointer formed in a derived scope reaches it without an
// object of the derived type.
struct ReplyErrorAccess : QNetworkReply
{
    static auto setErrorMember() { return &ReplyErrorAccess::setError; }
};

// Aborts a reply and makes it fail with our own error. abort() reports OperationCanceledError
// and finishes at once, so its signals are held back and sent again once our error is set:
// every handler of the reply (log line, device, finish handler, the manager) sees our error.
void failReply(QNetworkReply *reply, QNetworkReply::NetworkError error, const QString &text)
{
    const bool wasFinished = reply->isFinished();
    const bool blocked = reply->blockSignals(true);
    reply->abort();
    reply->blockSignals(blocked);
    (reply->*ReplyErrorAccess::setErrorMember())(error, text);
    if (!wasFinished && reply->isFinished()) {
        Q_EMIT reply->errorOccurred(error);
        Q_EMIT reply->finished();
    }
}

QString deviceError(const QIODevice *device, const char *fallback)
{
    const QString text = device->errorString();
    return text.isEmpty() || text == QLatin1String("Unknown error") ? QString::fromLatin1(fallback) : text;
}

// Streams the response into the caller's device, one readyRead at a time. A resumed download
// (offset > 0) is checked once, on the first bytes: the server must send the range asked for,
// or the whole resource, which then replaces what the device holds, if it can.
struct BodyWriter
{
    QNetworkReply *reply;
    QIODevice *device;
    qint64 offset;
    bool checked = false;
    bool accepted = true;

    void operator()()
    {
        if (!checked) {
            checked = true;
            accepted = offset <= 0 || acceptRange();
        }
        if (!accepted)
            return;
        const QByteArray bytes = reply->readAll();
        const char *data = bytes.constData();
        qint64 left = bytes.size();
        while (left > 0) {
            const qint64 written = device->write(data, left);
            if (written <= 0)
                break;
            data += written;
            left -= written;
        }
        if (left > 0) {
            accepted = false;
            failReply(reply, QNetworkReply::UnknownContentError,
                      deviceError(device, "The response device accepts no more data."));
        }
    }

    bool acceptRange()
    {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 206) {
            const QByteArray range = reply->rawHeader("Content-Range").trimmed().toLower();
            if (range.startsWith("bytes " + QByteArray::number(offset) + '-'))
                return true;
            failReply(reply, QNetworkReply::UnknownContentError,
                      QStringLiteral("The server sent \"Content-Range: %1\" for a download resumed at byte %2.")
                          .arg(QString::fromLatin1(reply->rawHeader("Content-Range")), QString::number(offset)));
            return false;
        }
        if (status == 200) {
            // The whole resource: behind the bytes already held it would corrupt them.
            auto *file = qobject_cast<QFileDevice *>(device);
            if (file && !file->isSequential() && file->resize(0) && file->seek(0))
                return true;
            failReply(reply, QNetworkReply::UnknownContentError,
                      QStringLiteral("The server sent the whole resource for a download resumed at byte %1, "
                                     "and the response device cannot start over.")
                          .arg(offset));
            return false;
        }
        // Another status fails by itself; its body does not belong behind the bytes held.
        return false;
    }
};

// Restarts the record's timer only while it is this reply's own: a record attached to a later
// request has that request's timer, and a destroyed timer reads as null.
void restartTimer(QRestStatHelper *stat, const QPointer<QTimer> &own)
{
    QTimer *timer = stat->timer.data();
    if (timer && timer == own.data())
        timer->setInterval(timer->interval());
}

// An object named by an attribute, without QVariant's conversion machinery (a registry look-up
// under a lock) for the values that hold no object: byte bodies and absent settings.
template <typename T>
T *objectOf(const QVariant &value)
{
    if (!(value.metaType().flags() & QMetaType::PointerToQObject))
        return nullptr;
    return qobject_cast<T *>(*static_cast<QObject *const *>(value.constData()));
}

// The log interceptor shares QRestInterceptor's meta-object, so only the exact type is trusted.
QRestLogInterceptor *logInterceptorOf(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<QRestLogInterceptor *>())
        return nullptr;
    return *static_cast<QRestLogInterceptor *const *>(value.constData());
}

} // namespace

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

QRestInterceptor *QRestClientPrivate::lastOfCallChain(QRestInterceptor *first, QRestClient *client)
{
    // The per-call elements are not the client's; the client's own interceptors are its
    // children, and a link this client made last time may lead to a head removed since.
    QRestInterceptor *element = first;
    for (;;) {
        QRestInterceptor *next = element->next();
        if (!next || next == client || next->parent() == client)
            return element;
        const auto link = callChainLinks.constFind(element);
        if (link != callChainLinks.cend() && link.value() == next)
            return element;
        element = next;
    }
}

QtPromise::QPromise<QByteArray> QRestClient::request(QRestRequest &request)
{
    try {
        QNetworkRequest network;
        request.toRequest(*this, network);
        network.setAttribute(AttributeMethod, int(request.method()));
        network.setAttribute(AttributeBody, request.body());
        network.setAttribute(AttributeResponseBody, request.responseBody());
        network.setAttribute(AttributeTraceId, qulonglong(lastTraceId.fetch_add(1, std::memory_order_relaxed) + 1));
        network.setAttribute(AttributeTraceAttempt, 0);

        QRestInterceptor *start = d->head;
        const auto callChain = request.attributes().constFind(QRestRequest::Interceptor);
        if (callChain != request.attributes().cend()) {
            QRestInterceptor *first = objectOf<QRestInterceptor>(callChain.value());
            // An element of the client's own chain is no per-call chain: linking it would loop.
            if (first && first != this && first->parent() != this) {
                QRestInterceptor *last = d->lastOfCallChain(first, this);
                auto link = d->callChainLinks.find(last);
                if (link == d->callChainLinks.end()) {
                    link = d->callChainLinks.insert(last, nullptr);
                    connect(last, &QObject::destroyed, this, [this, last] { d->callChainLinks.remove(last); });
                }
                link.value() = d->head;
                last->setNext(d->head);
                start = first;
            }
        }

        return start->intercept(network).then([](QNetworkReply *reply) {
            if (!reply)
                throw QRestException(QNetworkReply::UnknownNetworkError, QStringLiteral("The interceptor chain answered no reply."));
            reply->deleteLater();
            if (reply->error() != QNetworkReply::NoError)
                throw QRestException(reply->error(), reply->errorString());
            return reply->readAll();
        });
    } catch (...) {
        return QtPromise::QPromise<QByteArray>::reject(std::current_exception());
    }
}

QtPromise::QPromise<QNetworkReply *> QRestClient::intercept(QNetworkRequest &request)
{
    QRestLogInterceptor *log = logInterceptorOf(request.attribute(AttributeLogInterceptor));
    QSharedPointer<QElapsedTimer> logTimer;
    if (log)
        logTimer = log->beginAttempt(request);

    const int method = request.attribute(AttributeMethod).toInt();
    if (method < QRestRequest::HEAD || method > QRestRequest::PATCH) {
        return QtPromise::QPromise<QNetworkReply *>::reject(QRestException(
            QNetworkReply::ProtocolInvalidOperationError, QStringLiteral("Unsupported request method: %1").arg(method)));
    }

    const QVariant body = method == QRestRequest::HEAD || method == QRestRequest::GET
        ? QVariant()
        : request.attribute(AttributeBody);
    QHttpMultiPart *multiPart = objectOf<QHttpMultiPart>(body);
    QIODevice *device = multiPart ? nullptr : objectOf<QIODevice>(body);
    const QByteArray bytes = multiPart || device ? QByteArray() : body.toByteArray();
    qint64 offset = 0;
    if (multiPart) {
        // Qt reads a multipart body once and cannot rewind it: a second send would upload
        // nothing and report success.
        static const char sentProperty[] = "_palomer_sent";
        if (multiPart->property(sentProperty).toBool()) {
            return QtPromise::QPromise<QNetworkReply *>::reject(
                QRestException(QNetworkReply::ContentReSendError,
                               QStringLiteral("The multipart body was sent already and cannot be sent again.")));
        }
        multiPart->setProperty(sentProperty, true);
    }

    QNetworkAccessManager *manager = d->manager;
    QNetworkReply *reply = nullptr;
    switch (method) {
    case QRestRequest::HEAD:
        reply = manager->head(request);
        break;
    case QRestRequest::GET:
        // 64 bits: a resumed download may hold more than 2 GiB.
        offset = request.attribute(QRestAttributes::ResumeOffsetAttribute).toLongLong();
        if (offset > 0)
            request.setRawHeader("Range", "bytes=" + QByteArray::number(offset) + '-');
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
        reply = multiPart ? manager->sendCustomRequest(request, "PATCH", multiPart)
                          : device ? manager->sendCustomRequest(request, "PATCH", device)
                                   : manager->sendCustomRequest(request, "PATCH", bytes);
        break;
    }
    // A multipart body of a QRestRequest is shared by the request's copies and by the reply's
    // copy of the network request, so it outlives this reply for a second send or a retry.
    // One handed in by other means is adopted by the reply that sends it.
    if (multiPart && !multiPart->parent() && !request.attribute(QRestAttributes::BodyOwnerAttribute).isValid())
        multiPart->setParent(reply);

    if (log)
        log->attach(reply, logTimer);

    if (QObject *context = objectOf<QObject>(request.attribute(QRestAttributes::ContextAttribute)))
        connect(context, &QObject::destroyed, reply, &QNetworkReply::abort);

    QTimer *timer = nullptr;
    const int timeout = request.attribute(QRestAttributes::TimeoutAttribute).toInt();
    if (timeout > 0) {
        timer = new QTimer(reply);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, reply, [reply] {
            if (reply->isRunning())
                failReply(reply, QNetworkReply::ProxyTimeoutError, QStringLiteral("The request is timeout."));
        });
        timer->start(timeout);
    }

    if (QRestStatHelper *stat = objectOf<QRestStatHelper>(request.attribute(QRestAttributes::StatHelperAttribute))) {
        if (stat->restartTimeout)
            stat->timer = timer;
        const QPointer<QTimer> own(timer);
        connect(reply, &QNetworkReply::uploadProgress, stat, [stat, own](qint64 sent, qint64 total) {
            stat->uploadSent = sent;
            stat->uploadTotal = total;
            restartTimer(stat, own);
            Q_EMIT stat->changed();
        });
        connect(reply, &QNetworkReply::downloadProgress, stat, [stat, own](qint64 received, qint64 total) {
            stat->downloadReceived = received;
            stat->downloadTotal = total;
            restartTimer(stat, own);
            Q_EMIT stat->changed();
        });
    }

    if (QIODevice *target = objectOf<QIODevice>(request.attribute(AttributeResponseBody))) {
        if (target->isOpen() || target->open(QIODevice::WriteOnly)) {
            connect(reply, &QNetworkReply::readyRead, target, BodyWriter{reply, target, offset});
            connect(reply, &QNetworkReply::finished, target, [target] { target->close(); });
        } else {
            failReply(reply, QNetworkReply::UnknownContentError,
                      deviceError(target, "The response device cannot be opened for writing."));
        }
    }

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
