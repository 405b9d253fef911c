// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qrestretryinterceptor.h"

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
    return process(request, times.isValid() ? times.toInt() : m_times, 0, bodyStart(request));
}

QtPromise::QPromise<QNetworkReply *> QRestRetryInterceptor::process(QNetworkRequest &request, int times, int attempt,
                                                                    qint64 bodyStart)
{
    // The continuations run from the event loop, possibly after this interceptor died with its
    // client; the client's replies die with it too, so a reply is not touched once self is gone.
    const QPointer<QRestRetryInterceptor> self(this);
    return processNext(request).then([self, times, attempt, bodyStart](QNetworkReply *reply) {
        if (!self)
            return pending();
        const QNetworkReply::NetworkError error = reply->error();
        if (error == QNetworkReply::NoError || attempt == times || bodyStart == SendOnce
            || !self->recoverable(reply, error))
            return QtPromise::QPromise<QNetworkReply *>::resolve(reply);

        const QVariant interval = reply->request().attribute(QRestAttributes::RetryIntervalAttribute);
        const QPointer<QNetworkReply> guard(reply);
        return QtPromise::QPromise<int>::resolve(0)
                .delay(interval.isValid() ? interval.toInt() : self->m_interval)
                .then([self, guard, times, attempt, bodyStart]() {
                    if (!guard)
                        return pending();
                    if (!self) {
                        // Nobody sends it again, so nobody else will release it.
                        guard->deleteLater();
                        return pending();
                    }
                    QNetworkRequest copy = guard->request();
                    guard->deleteLater();
                    if (bodyStart >= 0) {
                        if (QIODevice *device = copy.attribute(AttributeBody).value<QIODevice *>())
                            device->seek(bodyStart);
                    }
                    return self->process(copy, times, attempt + 1, bodyStart);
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
