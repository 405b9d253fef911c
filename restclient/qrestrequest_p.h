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

#include <QtNetwork/qnetworkreply.h>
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

    /*!
        Fills every "{name}" of the request's path template with \a value as one segment: the
        value is percent-encoded whole ("/" as %2F), so it is data and never path syntax. A
        value of "." or ".." throws a QRestException with RefusedError.
    */
    static void fillPathParameter(QRestRequest &request, const char *name, const QString &value);

    //! Throws a QRestException with RefusedError, naming the header, for a header that could
    //! break out of its line: a name that is no token, a value with CR, LF or NUL.
    static void checkHeader(const QByteArray &name, const QByteArray &value, const char *where);
    //! checkHeader() for every raw header of \a request.
    static void checkHeaders(const QNetworkRequest &request);

    //! The code of the calls refused before anything is sent.
    static constexpr QNetworkReply::NetworkError RefusedError = QNetworkReply::ProtocolInvalidOperationError;

    /*
        The path template of one request while toRequest() applies its arguments. Values go in
        percent-encoded, braces included, while the template's own placeholders keep literal
        braces: a value can never turn into a placeholder that a later argument fills. QUrl
        itself cannot keep the two apart, since it reads "%7B" and "{" alike. toRequest() opens
        one for its request; a path argument applied outside toRequest() fills a template read
        from the URL as it stands.
    */
    class PathTemplate
    {
    public:
        explicit PathTemplate(QRestRequest &request);
        ~PathTemplate();

        PathTemplate(const PathTemplate &) = delete;
        PathTemplate &operator=(const PathTemplate &) = delete;

        //! The template open for \a request on this thread, or nullptr.
        static PathTemplate *of(const QRestRequest &request);

        void fill(const char *name, const QString &value);

    private:
        QRestRequest &m_request;
        QString m_text;
        // The path as fill() last left it: anything else means someone set the path since.
        QString m_written;
        bool m_loaded = false;
        PathTemplate *m_previous;
    };
};

Q_DECLARE_METATYPE(QRestBodyOwner)

#endif // QRESTREQUEST_P_H
