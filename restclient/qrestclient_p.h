// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QRESTCLIENT_P_H
#define QRESTCLIENT_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Palomer API. It exists for the convenience of the
// library's own sources and of its tests, and may change without notice.
//

#include "qrestclient.h"
#include "qrestexception.h"
#include "qrestjson.h"

#include <QtCore/qiodevice.h>
#include <QtCore/qmap.h>
#include <QtCore/qmetatype.h>
#include <QtCore/qpointer.h>
#include <QtNetwork/qnetworkrequest.h>

#include <memory>
#include <optional>

class QHttpMultiPart;
class QNetworkAccessManager;
class QNetworkReply;
class QRestStatHelper;

// An object that a setting names, as it was when the call began: the address is only compared
// with what a later attempt's request names, never followed.
struct QRestGuardedObject
{
    QObject *address = nullptr;
    QPointer<QObject> object;
};

// What one call of QRestClient::request() keeps across its attempts, shared by every copy of
// its network request (a retry sends a copy of the reply's). The caller may destroy the objects
// its settings name while a retry waits, so later attempts reach them through these guards.
struct QRestCallState
{
    QRestGuardedObject context;
    QRestGuardedObject statHelper;
    QRestGuardedObject responseDevice;
    QRestGuardedObject bodyDevice;

    // Where the response device stood when the first attempt began, so that a later attempt
    // starts there again instead of behind what a failed attempt wrote.
    bool deviceStarted = false;
    bool resumed = false;
    bool deviceWritten = false;
    qint64 deviceStartPos = 0;
    qint64 deviceStartSize = 0;
    QIODevice::OpenMode deviceStartMode = QIODevice::NotOpen;
};

struct QRestCallStateHolder
{
    std::shared_ptr<QRestCallState> state;
};

Q_DECLARE_METATYPE(QRestCallStateHolder)

// The objects and values one attempt works with, read from its request.
struct QRestAttempt
{
    int method = 0;
    QHttpMultiPart *multiPart = nullptr;
    QIODevice *bodyDevice = nullptr;
    QByteArray bytes;
    QObject *context = nullptr;
    QRestStatHelper *statHelper = nullptr;
    QIODevice *responseDevice = nullptr;
    qint64 offset = 0;
};

class PALOMER_EXPORT QRestClientPrivate
{
public:
    QRestClientPrivate(QRestClient *client, const char *baseUrl, QFlags<QRestJson::Flag> flags);

    static QRestClientPrivate *get(QRestClient *client) { return client->d.data(); }

    // Network attribute under which a call's QRestCallStateHolder travels.
    static constexpr QNetworkRequest::Attribute CallStateAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 25);

    QRestClient *q;
    // A child of the client, so it follows the client to another thread; the client's
    // destructor deletes it first, and with it the replies still in flight.
    QNetworkAccessManager *manager;
    QByteArray baseUrl;
    QMap<const char *, QByteArray> baseHeaders;
    QRestInterceptor *head;
    QRestJson json;
    // The base URL as text, which every relative request puts in front of its path.
    QString baseUrlText;

    // Where a call with the per-call chain \a first starts: that chain, linked in front of
    // this client's head, or the head itself.
    QRestInterceptor *callChainStart(QRestInterceptor *first);
    static QRestInterceptor *lastOfCallChain(QRestInterceptor *first);
    static void startCallState(QNetworkRequest &request);

    // The four parts of the network call.
    std::optional<QRestException> readAttempt(QNetworkRequest &request, QRestCallState *state, QRestAttempt &attempt);
    QNetworkReply *send(QNetworkRequest &request, const QRestAttempt &attempt);
    void watch(QNetworkReply *reply, const QNetworkRequest &request, const QRestAttempt &attempt);
    void attachResponseDevice(QNetworkReply *reply, const QRestAttempt &attempt,
                              const std::shared_ptr<QRestCallState> &state);
    QtPromise::QPromise<QNetworkReply *> replyPromise(QNetworkReply *reply);

private:
    static std::optional<QRestException> prepareResponseDevice(QNetworkRequest &request, QRestCallState *state,
                                                               QRestAttempt &attempt);
};

#endif // QRESTCLIENT_P_H
