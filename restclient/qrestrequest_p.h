// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QRESTREQUEST_P_H
#define QRESTREQUEST_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Palomer API. It exists for the convenience of the
// library's own sources and of its tests, and may change without notice.
//

#include "qrestrequest.h"

#include <QtNetwork/qnetworkrequest.h>

#include <memory>

class QObject;

// The network attributes under which the per-call settings travel: 1016 + the setting.
namespace QRestAttributes {

constexpr QNetworkRequest::Attribute networkAttribute(QRestRequest::Attribute attribute)
{
    return QNetworkRequest::Attribute(QNetworkRequest::User + 16 + int(attribute));
}

inline constexpr QNetworkRequest::Attribute TimeoutAttribute = networkAttribute(QRestRequest::Timeout);
inline constexpr QNetworkRequest::Attribute InterceptorAttribute = networkAttribute(QRestRequest::Interceptor);
inline constexpr QNetworkRequest::Attribute ContextAttribute = networkAttribute(QRestRequest::Context);
inline constexpr QNetworkRequest::Attribute RetryTimesAttribute = networkAttribute(QRestRequest::RetryTimes);
inline constexpr QNetworkRequest::Attribute RetryIntervalAttribute = networkAttribute(QRestRequest::RetryInterval);
inline constexpr QNetworkRequest::Attribute StatHelperAttribute = networkAttribute(QRestRequest::StatHelper);
inline constexpr QNetworkRequest::Attribute ResumeOffsetAttribute = networkAttribute(QRestRequest::ResumeOffset);
inline constexpr QNetworkRequest::Attribute RedactedPathAttribute = networkAttribute(QRestRequest::RedactedPath);
// A share of the request's multipart body, so that every copy of the network request keeps
// the body alive until a reply has adopted it; holds a QRestBodyOwner.
inline constexpr QNetworkRequest::Attribute BodyOwnerAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 24);

} // namespace QRestAttributes

struct QRestBodyOwner
{
    std::shared_ptr<void> owner;
};

class PALOMER_EXPORT QRestRequestPrivate
{
public:
    //! Each dynamic property of \a object as a header keyed by the property name's own bytes.
    static void addDynamicProperties(QHash<const char *, QByteArray> &headers, const QObject *object);
    //! True for an invalid or null value, a null pointer included.
    static bool isNullBody(const QVariant &body);
};

Q_DECLARE_METATYPE(QRestBodyOwner)

#endif // QRESTREQUEST_P_H
