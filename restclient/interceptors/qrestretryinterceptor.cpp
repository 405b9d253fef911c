// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qrestretryinterceptor.h"

#include <qrestclient.h>
#include <qrestrequest_p.h>

#include <QtCore/qiodevice.h>
#include <QtCore/qpointer.h>
#include <QtNetwork/qhttpmultipart.h>

namespace {

constexpr qint64 NoRewind = -1;
constexpr qint64 SendOnce = -2;

// Where the body of request starts, as process() takes it.
qint64 bodyStart(const QNetworkRequest &request)
{
    const QVariant body = request.attribute(AttributeBody);
    if (!(body.metaType().flags() & QMetaType::PointerToQObject))
        return NoRewind;
    const int method = request.attribute(AttributeMethod).toInt();
    if (method != QRestRequest::PUT && method != QRestRequest::POST && method != QRestRequest::PATCH)
        return NoRewind;
    QObject *object = body.value<QObject *>();
    if (qobject_cast<QHttpMultiPart *>(object))
        return SendOnce; // Qt reads it to its end and offers no way back
    if (QIODevice *device = qobject_cast<QIODevice *>(object))
        return device->isSequential() ? SendOnce : device->pos();
    return NoRewind;
}

// A promise that never settles: what a request gets once nothing is left to answer it.
QtPromise::QPromise<QNetworkReply *> pending()
{
    return QtPromise::QPromise<QNetworkReply *>([](const QtPromise::QPromiseResolve<QNetworkReply *> &) {});
}

} // namespace

QRestRetryInterceptor::QRestRetryInterceptor() = default;

QRestRetryInterceptor::~QRestRetryInterceptor() = default;

int QRestRetryInterceptor::times() const
{
    return m_times;
}

void QRestRetryInterceptor::setTimes(int times)
{
    m_times = times;
}

int QRestRetryInterceptor::interval() const
{
    return m_interval;
}

void QRestRetryInterceptor::setInterval(int interval)
{
    m_interval = interval;
}

QtPromise::QPromise<QNetworkReply *> QRestRetryInterceptor::intercept(QNetworkRequest &request)
{
    const QVariant times = request.attribute(QRestAttributes::RetryTimesAttribute);
    const qint64 start = bodyStart(request);
    // The caller may destroy the body device while a retry waits.
    const QPointer<QIODevice> body = start >= 0 ? request.attribute(AttributeBody).value<QIODevice *>() : nullptr;
    return process(request, times.isValid() ? times.toInt() : m_times, 0, BodyRewind{start, body});
}

QtPromise::QPromise<QNetworkReply *> QRestRetryInterceptor::process(QNetworkRequest &request, int times, int attempt,
                                                                    const BodyRewind &body)
{
    // The continuations run from the event loop, possibly after this interceptor was removed
    // and deleted, or died with its client, and the client's replies with it. A reply is only
    // touched while it is known to live: while the client that owned this interceptor lives,
    // or while a guard says so. Then, without the interceptor, the call ends with that reply.
    const QPointer<QRestRetryInterceptor> self(this);
    const QPointer<QRestClient> owner(qobject_cast<QRestClient *>(parent()));
    return processNext(request).then([self, owner, times, attempt, body](QNetworkReply *reply) {
        if (!self)
            return owner ? QtPromise::QPromise<QNetworkReply *>::resolve(reply) : pending();
        const QNetworkReply::NetworkError error = reply->error();
        if (error == QNetworkReply::NoError || attempt == times || body.start == SendOnce
            || !self->recoverable(reply, error))
            return QtPromise::QPromise<QNetworkReply *>::resolve(reply);

        const QVariant interval = reply->request().attribute(QRestAttributes::RetryIntervalAttribute);
        const QPointer<QNetworkReply> guard(reply);
        return QtPromise::QPromise<int>::resolve(0)
                .delay(interval.isValid() ? interval.toInt() : self->m_interval)
                .then([self, guard, times, attempt, body]() {
                    // The reply died with its client: so did the request, which stays pending.
                    if (!guard)
                        return pending();
                    // Nobody sends it again: the call ends with the last attempt.
                    if (!self)
                        return QtPromise::QPromise<QNetworkReply *>::resolve(guard.data());
                    QNetworkRequest copy = guard->request();
                    guard->deleteLater();
                    if (body.start >= 0 && body.device)
                        body.device->seek(body.start);
                    return self->process(copy, times, attempt + 1, body);
                });
    });
}

bool QRestRetryInterceptor::recoverable(QNetworkReply *reply, QNetworkReply::NetworkError error)
{
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 503)
        return false;
    if (error == QNetworkReply::OperationCanceledError)
        return false;
    if (error >= 100 && error <= 300)
        return false;
    return true;
}
