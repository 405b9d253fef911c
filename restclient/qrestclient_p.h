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
#include "qrestjson.h"

#include <QtCore/qhash.h>
#include <QtCore/qmap.h>

class QNetworkAccessManager;

class PALOMER_EXPORT QRestClientPrivate
{
public:
    QRestClientPrivate(QRestClient *client, const char *baseUrl, QFlags<QRestJson::Flag> flags);

    static QRestClientPrivate *get(QRestClient *client) { return client->d.data(); }

    // A child of the client, so it follows the client to another thread; the client's
    // destructor deletes it first, and with it the replies still in flight.
    QNetworkAccessManager *manager;
    QByteArray baseUrl;
    QMap<const char *, QByteArray> baseHeaders;
    QRestInterceptor *head;
    QRestJson json;
    // The base URL as text, which every relative request puts in front of its path.
    QString baseUrlText;
    // The last element of each per-call chain this client linked, and the head it linked it
    // to: the link is replaced on the next call even when that head has left the chain since.
    QHash<QRestInterceptor *, QRestInterceptor *> callChainLinks;

    QRestInterceptor *lastOfCallChain(QRestInterceptor *first, QRestClient *client);
};

#endif // QRESTCLIENT_P_H
