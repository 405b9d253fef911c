// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qrestclient.h"
#include "qrestclient_p.h"
#include "qrestexception.h"
#include "qrestloginterceptor.h"
#include "qrestrequest.h"
#include "qrestrequest_p.h"
#include "qreststathelper.h"

#include <QtCore/qbuffer.h>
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

// The object a setting names, without QVariant's conversion machinery (a registry look-up
// under a lock) for the values that hold no object: byte bodies and absent settings. The
// pointer is read, not followed.
QObject *addressOf(const QVariant &value)
{
    if (!(value.metaType().flags() & QMetaType::PointerToQObject))
        return nullptr;
    return *static_cast<QObject *const *>(value.constData());
}

template <typename T>
T *objectOf(const QVariant &value)
{
    return qobject_cast<T *>(addressOf(value));
}

// What a setting of a later attempt names: through the call's guard when it names the object
// the call began with, so that a destroyed one reads as gone instead of being followed.
template <typename T>
T *guardedObjectOf(const QVariant &value, const QRestGuardedObject *guard, bool *gone)
{
    QObject *address = addressOf(value);
    if (!address)
        return nullptr;
    if (guard && guard->address == address) {
        if (!guard->object) {
            *gone = true;
            return nullptr;
        }
        return qobject_cast<T *>(guard->object.data());
    }
    return qobject_cast<T *>(address);
}

QRestGuardedObject guard(const QVariant &value)
{
    QRestGuardedObject guarded;
    guarded.address = addressOf(value);
    guarded.object = guarded.address;
    return guarded;
}

// The log interceptor shares QRestInterceptor's meta-object, so only the exact type is trusted.
QRestLogInterceptor *logInterceptorOf(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<QRestLogInterceptor *>())
        return nullptr;
    return *static_cast<QRestLogInterceptor *const *>(value.constData());
}

// Set on the last element of a per-call chain: the head a client linked it to. The head may
// be gone since, so the link is compared with it, never followed.
const char linkProperty[] = "_palomer_link";

// An interceptor of a client's own chain, or a client: a per-call chain ends before it.
bool belongsToClient(QRestInterceptor *element)
{
    return qobject_cast<QRestClient *>(element) || qobject_cast<QRestClient *>(element->parent());
}

bool truncate(QIODevice *device, qint64 size)
{
    if (auto *file = qobject_cast<QFileDevice *>(device))
        return file->resize(size);
    if (auto *buffer = qobject_cast<QBuffer *>(device)) {
        buffer->buffer().truncate(size);
        return true;
    }
    return false;
}

// Streams the response into the caller's device, one readyRead at a time. Only a reply that
// has not failed delivers its body; whether it has is known from its status by the first
// bytes. A resumed download (offset > 0) is checked once, on the first bytes: the server must
// send the range asked for, or the whole resource, which then replaces what the device holds,
// if it can.
struct BodyWriter
{
    QNetworkReply *reply;
    QIODevice *device;
    qint64 offset;
    std::shared_ptr<QRestCallState> state;
    bool checked = false;
    bool accepted = true;

    void operator()()
    {
        if (!checked) {
            checked = true;
            accepted = succeeding() && (offset <= 0 || acceptRange());
        }
        if (!accepted) {
            // Not delivered, and not left to pile up in the reply either.
            if (reply->isOpen())
                reply->skip(reply->bytesAvailable());
            return;
        }
        const QByteArray bytes = reply->readAll();
        const char *data = bytes.constData();
        qint64 left = bytes.size();
        while (left > 0) {
            const qint64 written = device->write(data, left);
            if (written <= 0)
                break;
            if (state)
                state->deviceWritten = true;
            data += written;
            left -= written;
        }
        if (left > 0) {
            accepted = false;
            failReply(reply, QNetworkReply::UnknownContentError,
                      deviceError(device, "The response device accepts no more data."));
        }
    }

    // Qt sets the error of an HTTP failure only when its body has been read.
    bool succeeding() const
    {
        if (reply->error() != QNetworkReply::NoError)
            return false;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return !status.isValid() || status.toInt() < 400;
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

} // namespace

QRestClientPrivate::QRestClientPrivate(QRestClient *client, const char *baseUrl, QFlags<QRestJson::Flag> flags)
    : q(client),
      manager(new QNetworkAccessManager(client)),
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

QRestInterceptor *QRestClientPrivate::lastOfCallChain(QRestInterceptor *first)
{
    // The per-call elements are the caller's and alive; what lies behind a link that a client
    // made may be gone, and anything of a client's own chain is not the per-call chain's.
    QRestInterceptor *element = first;
    for (;;) {
        QRestInterceptor *next = element->next();
        if (!next || element->property(linkProperty).value<quintptr>() == quintptr(next) || belongsToClient(next))
            return element;
        element = next;
    }
}

QRestInterceptor *QRestClientPrivate::callChainStart(QRestInterceptor *first)
{
    // An element of a client's chain is no per-call chain: linking it would loop, or lead
    // into another client's chain.
    if (!first || belongsToClient(first))
        return head;
    QRestInterceptor *last = lastOfCallChain(first);
    last->setNext(head);
    last->setProperty(linkProperty, QVariant::fromValue(quintptr(head)));
    return first;
}

void QRestClientPrivate::startCallState(QNetworkRequest &request)
{
    auto state = std::make_shared<QRestCallState>();
    state->context = guard(request.attribute(QRestAttributes::ContextAttribute));
    state->statHelper = guard(request.attribute(QRestAttributes::StatHelperAttribute));
    state->responseDevice = guard(request.attribute(AttributeResponseBody));
    state->bodyDevice = guard(request.attribute(AttributeBody));
    // A call that names no object has nothing to guard or to put back.
    if (!state->context.address && !state->statHelper.address && !state->responseDevice.address
        && !state->bodyDevice.address)
        return;
    request.setAttribute(CallStateAttribute, QVariant::fromValue(QRestCallStateHolder{std::move(state)}));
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
        QRestClientPrivate::startCallState(network);

        QRestInterceptor *start = d->head;
        const auto callChain = request.attributes().constFind(QRestRequest::Interceptor);
        if (callChain != request.attributes().cend())
            start = d->callChainStart(objectOf<QRestInterceptor>(callChain.value()));

        // The reply is the manager's child and dies with the client; the continuation runs
        // from the event loop, possibly after that.
        const QPointer<QRestClient> self(this);
        return start->intercept(network).then([self](QNetworkReply *reply) {
            if (!self)
                return QtPromise::QPromise<QByteArray>([](const QtPromise::QPromiseResolve<QByteArray> &) {});
            if (!reply)
                throw QRestException(QNetworkReply::UnknownNetworkError, QStringLiteral("The interceptor chain answered no reply."));
            reply->deleteLater();
            if (reply->error() != QNetworkReply::NoError)
                throw QRestException(reply->error(), reply->errorString());
            return QtPromise::QPromise<QByteArray>::resolve(reply->readAll());
        });
    } catch (...) {
        return QtPromise::QPromise<QByteArray>::reject(std::current_exception());
    }
}

QtPromise::QPromise<QNetworkReply *> QRestClient::intercept(QNetworkRequest &request)
{
    const QVariant held = request.attribute(QRestClientPrivate::CallStateAttribute);
    const std::shared_ptr<QRestCallState> state =
        held.metaType() == QMetaType::fromType<QRestCallStateHolder>() ? held.value<QRestCallStateHolder>().state : nullptr;

    QRestLogInterceptor *log = logInterceptorOf(request.attribute(AttributeLogInterceptor));
    QSharedPointer<QElapsedTimer> logTimer;
    if (log)
        logTimer = log->beginAttempt(request);

    QRestAttempt attempt;
    if (std::optional<QRestException> refusal = d->readAttempt(request, state.get(), attempt))
        return QtPromise::QPromise<QNetworkReply *>::reject(*refusal);

    QNetworkReply *reply = d->send(request, attempt);
    if (log)
        log->attach(reply, logTimer);
    d->watch(reply, request, attempt);
    d->attachResponseDevice(reply, attempt, state);
    return d->replyPromise(reply);
}

std::optional<QRestException> QRestClientPrivate::readAttempt(QNetworkRequest &request, QRestCallState *state,
                                                              QRestAttempt &attempt)
{
    attempt.method = request.attribute(AttributeMethod).toInt();
    if (attempt.method < QRestRequest::HEAD || attempt.method > QRestRequest::PATCH) {
        return QRestException(QNetworkReply::ProtocolInvalidOperationError,
                              QStringLiteral("Unsupported request method: %1").arg(attempt.method));
    }

    bool contextGone = false;
    attempt.context = guardedObjectOf<QObject>(request.attribute(QRestAttributes::ContextAttribute),
                                               state ? &state->context : nullptr, &contextGone);
    if (contextGone) {
        return QRestException(QNetworkReply::OperationCanceledError,
                              QStringLiteral("The context object of the request was destroyed."));
    }
    // A destroyed progress record only stops the progress.
    bool statGone = false;
    attempt.statHelper = guardedObjectOf<QRestStatHelper>(request.attribute(QRestAttributes::StatHelperAttribute),
                                                          state ? &state->statHelper : nullptr, &statGone);

    // HEAD and GET send no body, DELETE only bytes.
    const bool sendsBody = attempt.method != QRestRequest::HEAD && attempt.method != QRestRequest::GET;
    const bool sendsObject = sendsBody && attempt.method != QRestRequest::DELETE;
    const QVariant body = sendsBody ? request.attribute(AttributeBody) : QVariant();
    if (sendsObject) {
        bool bodyGone = false;
        QObject *object = guardedObjectOf<QObject>(body, state ? &state->bodyDevice : nullptr, &bodyGone);
        if (bodyGone) {
            return QRestException(QNetworkReply::ContentReSendError,
                                  QStringLiteral("The body device of the request was destroyed."));
        }
        attempt.multiPart = qobject_cast<QHttpMultiPart *>(object);
        attempt.bodyDevice = attempt.multiPart ? nullptr : qobject_cast<QIODevice *>(object);
    }
    if (!attempt.multiPart && !attempt.bodyDevice && !addressOf(body))
        attempt.bytes = body.toByteArray();
    if (attempt.multiPart) {
        // Qt reads a multipart body once and cannot rewind it: a second send would upload
        // nothing and report success.
        static const char sentProperty[] = "_palomer_sent";
        if (attempt.multiPart->property(sentProperty).toBool()) {
            return QRestException(QNetworkReply::ContentReSendError,
                                  QStringLiteral("The multipart body was sent already and cannot be sent again."));
        }
        attempt.multiPart->setProperty(sentProperty, true);
    }

    if (attempt.method == QRestRequest::GET) {
        // 64 bits: a resumed download may hold more than 2 GiB.
        attempt.offset = request.attribute(QRestAttributes::ResumeOffsetAttribute).toLongLong();
    }
    return prepareResponseDevice(request, state, attempt);
}

std::optional<QRestException> QRestClientPrivate::prepareResponseDevice(QNetworkRequest &request,
                                                                        QRestCallState *state, QRestAttempt &attempt)
{
    bool gone = false;
    QIODevice *device = guardedObjectOf<QIODevice>(request.attribute(AttributeResponseBody),
                                                   state ? &state->responseDevice : nullptr, &gone);
    if (gone) {
        return QRestException(QNetworkReply::UnknownContentError,
                              QStringLiteral("The response device of the request was destroyed."));
    }
    attempt.responseDevice = device;
    if (!device || !state || !state->deviceStarted)
        return std::nullopt;

    // A later attempt. The device was closed when the last one finished; opening it again must
    // not truncate what it held (a file opened write-only alone would be).
    const auto cannot = [device](const char *text) {
        return QRestException(QNetworkReply::UnknownContentError, deviceError(device, text));
    };
    if (state->resumed) {
        // A resumed download goes on from what the device holds now.
        if (!device->isOpen() && !device->open(QIODevice::WriteOnly | QIODevice::Append))
            return cannot("The response device cannot be opened again for a new attempt.");
        const qint64 size = device->size();
        if (!device->isSequential() && !device->seek(size))
            return cannot("The response device cannot be positioned for a new attempt.");
        attempt.offset = size;
        request.setAttribute(QRestAttributes::ResumeOffsetAttribute, qlonglong(size));
        return std::nullopt;
    }

    if (!device->isOpen()) {
        QIODevice::OpenMode mode = state->deviceStartMode & ~QIODevice::Truncate;
        if (qobject_cast<QFileDevice *>(device) && !(mode & (QIODevice::ReadOnly | QIODevice::Append)))
            mode |= state->deviceStartPos == state->deviceStartSize ? QIODevice::Append : QIODevice::ReadOnly;
        if (!device->open(mode))
            return cannot("The response device cannot be opened again for a new attempt.");
    }
    if (device->isSequential()) {
        if (state->deviceWritten)
            return cannot("The response device cannot take back what an earlier attempt wrote.");
        return std::nullopt;
    }
    if (device->size() > state->deviceStartSize && !truncate(device, state->deviceStartSize))
        return cannot("The response device cannot take back what an earlier attempt wrote.");
    if (!device->seek(state->deviceStartPos))
        return cannot("The response device cannot be positioned for a new attempt.");
    return std::nullopt;
}

QNetworkReply *QRestClientPrivate::send(QNetworkRequest &request, const QRestAttempt &attempt)
{
    QHttpMultiPart *multiPart = attempt.multiPart;
    QIODevice *device = attempt.bodyDevice;
    const QByteArray &bytes = attempt.bytes;
    QNetworkReply *reply = nullptr;
    switch (attempt.method) {
    case QRestRequest::HEAD:
        reply = manager->head(request);
        break;
    case QRestRequest::GET:
        if (attempt.offset > 0)
            request.setRawHeader("Range", "bytes=" + QByteArray::number(attempt.offset) + '-');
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
    return reply;
}

void QRestClientPrivate::watch(QNetworkReply *reply, const QNetworkRequest &request, const QRestAttempt &attempt)
{
    if (attempt.context)
        QObject::connect(attempt.context, &QObject::destroyed, reply, &QNetworkReply::abort);

    QTimer *timer = nullptr;
    const int timeout = request.attribute(QRestAttributes::TimeoutAttribute).toInt();
    if (timeout > 0) {
        timer = new QTimer(reply);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, reply, [reply] {
            if (reply->isRunning())
                failReply(reply, QNetworkReply::ProxyTimeoutError, QStringLiteral("The request is timeout."));
        });
        timer->start(timeout);
    }

    if (QRestStatHelper *stat = attempt.statHelper) {
        if (stat->restartTimeout)
            stat->timer = timer;
        const QPointer<QTimer> own(timer);
        QObject::connect(reply, &QNetworkReply::uploadProgress, stat, [stat, own](qint64 sent, qint64 total) {
            stat->uploadSent = sent;
            stat->uploadTotal = total;
            restartTimer(stat, own);
            Q_EMIT stat->changed();
        });
        QObject::connect(reply, &QNetworkReply::downloadProgress, stat, [stat, own](qint64 received, qint64 total) {
            stat->downloadReceived = received;
            stat->downloadTotal = total;
            restartTimer(stat, own);
            Q_EMIT stat->changed();
        });
    }
}

void QRestClientPrivate::attachResponseDevice(QNetworkReply *reply, const QRestAttempt &attempt,
                                              const std::shared_ptr<QRestCallState> &state)
{
    QIODevice *target = attempt.responseDevice;
    if (!target)
        return;
    if (!target->isOpen() && !target->open(QIODevice::WriteOnly)) {
        failReply(reply, QNetworkReply::UnknownContentError,
                  deviceError(target, "The response device cannot be opened for writing."));
        return;
    }
    if (state && !state->deviceStarted) {
        state->deviceStarted = true;
        state->resumed = attempt.offset > 0;
        state->deviceStartPos = target->pos();
        state->deviceStartSize = target->size();
        state->deviceStartMode = target->openMode();
    }
    QObject::connect(reply, &QNetworkReply::readyRead, target, BodyWriter{reply, target, attempt.offset, state});
    QObject::connect(reply, &QNetworkReply::finished, target, [target] { target->close(); });
    // Destroyed while the reply runs: the body has nowhere to go. The device is half gone and
    // still connected, so it is cut off before the reply finishes.
    QObject::connect(target, &QObject::destroyed, reply, [reply](QObject *device) {
        QObject::disconnect(reply, nullptr, device, nullptr);
        if (reply->isRunning()) {
            failReply(reply, QNetworkReply::UnknownContentError,
                      QStringLiteral("The response device of the request was destroyed."));
        }
    });
}

QtPromise::QPromise<QNetworkReply *> QRestClientPrivate::replyPromise(QNetworkReply *reply)
{
    QRestClient *client = q;
    return QtPromise::QPromise<QNetworkReply *>(
        [client, reply](const QtPromise::QPromiseResolve<QNetworkReply *> &resolve,
                        const QtPromise::QPromiseReject<QNetworkReply *> &) {
            const auto finish = [client, reply, resolve]() {
                if (reply->error() != QNetworkReply::NoError)
                    Q_EMIT client->onErrorReply(reply);
                resolve(reply);
            };
            if (reply->isFinished())
                finish();
            else
                QObject::connect(reply, &QNetworkReply::finished, client, finish, Qt::QueuedConnection);
        });
}
