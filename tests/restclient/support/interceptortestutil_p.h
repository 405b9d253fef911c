// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef INTERCEPTORTESTUTIL_P_H
#define INTERCEPTORTESTUTIL_P_H

//
//  W A R N I N G
//  -------------
//
// A helper of the REST client tests, not part of any library.
//

#include "outcome_p.h"

#include <qrestclient.h>
#include <qrestinterceptor.h>
#include <qrestrequest.h>

#include <QtCore/qelapsedtimer.h>
#include <QtCore/qlist.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtNetwork/qnetworkrequest.h>

#include <functional>
#include <utility>

// The request as QRestClient::request hands it to the chain: method, trace id and attempt 0.
inline QNetworkRequest chainRequest(const QUrl &url, QRestRequest::Method method = QRestRequest::GET,
                                    qulonglong traceId = 77)
{
    QNetworkRequest request(url);
    request.setAttribute(AttributeMethod, int(method));
    request.setAttribute(AttributeTraceId, traceId);
    request.setAttribute(AttributeTraceAttempt, 0);
    return request;
}

inline QNetworkRequest::Attribute restAttribute(QRestRequest::Attribute attribute)
{
    return QNetworkRequest::Attribute(QNetworkRequest::User + 16 + int(attribute));
}

// Starts the chain at element, as the client does, through the chain interface.
inline QtPromise::QPromise<QNetworkReply *> send(QRestInterceptor *element, QNetworkRequest request)
{
    return element->intercept(request);
}

// Records what passes it, and when it ends the chain answers without the network.
class Recorder : public QRestInterceptor
{
public:
    Recorder(QByteArray name, QList<QByteArray> *trace, bool last = false)
        : name(std::move(name)),
          trace(trace),
          last(last)
    {
    }

    QtPromise::QPromise<QNetworkReply *> intercept(QNetworkRequest &request) override
    {
        trace->append(name);
        seen = request;
        if (last)
            return QtPromise::QPromise<QNetworkReply *>::resolve(nullptr);
        return processNext(request);
    }

    void attached(QRestClient *client) override
    {
        attachedTo.append(client);
        headWhenAttached = client->interceptors().last() == this && parent() == client;
    }

    void detached(QRestClient *client) override { detachedFrom.append(client); }

    QByteArray name;
    QList<QByteArray> *trace;
    bool last;
    QNetworkRequest seen;
    QList<QRestClient *> attachedTo;
    QList<QRestClient *> detachedFrom;
    bool headWhenAttached = false;
};

// Remembers every request that passes it, and when, then passes it on.
class Counter : public QRestInterceptor
{
public:
    QtPromise::QPromise<QNetworkReply *> intercept(QNetworkRequest &request) override
    {
        if (!clock.isValid())
            clock.start();
        seen.append(request);
        at.append(clock.elapsed());
        return processNext(request);
    }

    QList<QNetworkRequest> seen;
    QList<qint64> at;
    QElapsedTimer clock;
};

// A finished reply with the error, status and request given, as a network reply would end.
class FakeReply : public QNetworkReply
{
public:
    FakeReply(NetworkError error, int status, const QNetworkRequest &request)
    {
        setRequest(request);
        setUrl(request.url());
        if (error != NoError)
            setError(error, QStringLiteral("fake error"));
        if (status)
            setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
        open(ReadOnly);
        setFinished(true);
    }

    void abort() override { }

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

// Ends a chain without the network: answers each request with what answer gives.
class Script : public QRestInterceptor
{
public:
    explicit Script(std::function<QtPromise::QPromise<QNetworkReply *>(QNetworkRequest &)> answer)
        : answer(std::move(answer))
    {
    }

    QtPromise::QPromise<QNetworkReply *> intercept(QNetworkRequest &request) override
    {
        seen.append(request);
        return answer(request);
    }

    std::function<QtPromise::QPromise<QNetworkReply *>(QNetworkRequest &)> answer;
    QList<QNetworkRequest> seen;
};

// The network manager a client sends with.
inline QNetworkAccessManager *managerOf(QRestClient &client)
{
    return client.findChild<QNetworkAccessManager *>(QString(), Qt::FindDirectChildrenOnly);
}

#endif // INTERCEPTORTESTUTIL_P_H
