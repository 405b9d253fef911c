// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QRESTREQUEST_H
#define QRESTREQUEST_H

#include <palomer_export.h>
#include <qrestarg.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qhash.h>
#include <QtCore/qlist.h>
#include <QtCore/qstring.h>
#include <QtCore/qurl.h>
#include <QtCore/qurlquery.h>
#include <QtCore/qvariant.h>
#include <QtNetwork/qnetworkrequest.h>

#include <memory>
#include <tuple>
#include <type_traits>

class QIODevice;
class QRestClient;

namespace PalomerPrivate {

template <typename... Args>
inline constexpr bool areArguments =
    sizeof...(Args) > 0
    && (... && (std::is_base_of_v<QRestArg, std::decay_t<Args>> && !std::is_pointer_v<std::decay_t<Args>>));

} // namespace PalomerPrivate

/*!
    The description of one REST call: method, path with "{name}" placeholders, query, headers,
    per-call settings (attributes), body and the device that receives the response.

    Arguments apply themselves, once and in order, when toRequest() turns the description into a
    QNetworkRequest for a client. Pass typed arguments (<qrestarguments.h>) to the constructor or
    to addArgument() by value: the request keeps them, shared between its copies, until they
    have applied, so they cannot go away before toRequest() runs.

    \code
    QRestRequest request(QRestRequest::POST, "/users/{id}/items",
                         QRestPath<int>("id", 7),
                         QRestQuery<QString>("lang", QStringLiteral("en")),
                         QRestHeader<QByteArray>("X-Trace", "on"),
                         QRestJsonBody<Item>(item),
                         QRestAttribute<QRestRequest::Timeout, int>(5000));
    // POST <base URL>/users/7/items?lang=en, a JSON body, logged as /users/<redacted>/items
    \endcode

    addArgument(QRestArg *) takes an argument of your own without owning it: it must live until
    toRequest() has run. Header names are keyed by pointer, not by text: pass string literals
    or names that outlive the request.

    Named bodies make one multipart body, one part per name, in argument order. A named part
    is refused, with a warning, while the body holds a plain (not multipart) value: a request
    has either one plain body or parts. The multipart body belongs to the copies of the request,
    the network requests made from them and the replies' copies of those; it is deleted with
    the last of them. Qt reads it once: a second send of it is refused (ContentReSendError).
*/
class PALOMER_EXPORT QRestRequest
{
public:
    // A fixed underlying type, so that a value outside the enumerators is a valid Method that
    // the client refuses, not undefined behaviour on the way there.
    enum Method : int {
        HEAD = 0,
        GET = 1,
        PUT = 2,
        POST = 3,
        DELETE = 4,
        PATCH = 5,
    };

    //! Per-call settings; a setting k travels as the network request attribute 1016 + k.
    enum Attribute {
        Timeout = 0,       //!< int, milliseconds
        Interceptor = 1,   //!< QRestInterceptor*, head of a per-call chain
        Context = 2,       //!< QObject* whose destruction aborts the reply
        RetryTimes = 3,    //!< int
        RetryInterval = 4, //!< int, milliseconds
        StatHelper = 5,    //!< QRestStatHelper* that receives progress
        ResumeOffset = 6,  //!< qlonglong, bytes the response device already holds
        RedactedPath = 7,  //!< QString, the URL path as log lines show it
    };

    QRestRequest(Method method, const char *path);

    //! A request with typed arguments, kept by the request (see addArgument()).
    template <typename... Args, typename = std::enable_if_t<PalomerPrivate::areArguments<Args...>>>
    QRestRequest(Method method, const char *path, Args &&...arguments)
        : QRestRequest(method, path)
    {
        keepArguments(std::forward<Args>(arguments)...);
    }

    QRestRequest(const QRestRequest &other);
    QRestRequest(QRestRequest &&other) noexcept;
    QRestRequest &operator=(const QRestRequest &other);
    QRestRequest &operator=(QRestRequest &&other) noexcept;
    ~QRestRequest();

    Method method() const;
    QUrl &url();
    const QUrl &url() const;
    QUrlQuery &url_query();
    const QVariant &body() const;
    const QVariant &responseBody() const;

    //! The arguments not applied yet, in order.
    const QList<QRestArg *> &args() const;
    const QHash<const char *, QByteArray> &headers() const;
    const QHash<Attribute, QVariant> &attributes() const;
    const QString &redactedPath() const;
    bool isRedacted() const;

    //! Appends an argument that the request does not own: it must live until toRequest() has run.
    void addArgument(QRestArg *argument);
    //! Appends a typed argument, which the request keeps until it has applied.
    template <typename Arg, typename = std::enable_if_t<PalomerPrivate::areArguments<Arg>>>
    void addArgument(Arg &&argument)
    {
        keepArguments(std::forward<Arg>(argument));
    }

    void setHeader(const char *name, const QByteArray &value);
    void setHeaders(const QHash<const char *, QByteArray> &headers);
    void setAttribute(Attribute attribute, const QVariant &value);
    void setAttributes(const QHash<Attribute, QVariant> &attributes);

    void setBody(const QByteArray &body);
    void setBody(const QHash<const char *, QByteArray> &headers, const QVariant &body);
    //! A null \a name: as the form above; otherwise appends one part to the multipart body.
    void setBody(const QByteArray &name, const QHash<const char *, QByteArray> &headers, const QVariant &body);
    //! The device's dynamic properties become headers; \a device must not be null.
    void setBody(QIODevice *device);
    /*!
        The device that receives the response; its dynamic properties become headers. With
        \a resume, a closed device is opened for appending and the bytes it holds become the
        ResumeOffset, behind which the response is written.
    */
    void setResponseBody(QIODevice *device, bool resume);

    void setUrlPath(const QString &path);
    void redactPathParameter(const char *name);

    /*!
        Fills \a request for \a client: base headers (relative URLs only), the arguments, the
        URL behind the client's base URL (relative URLs only), the query, the headers and the
        attributes. Each argument applies once: a second call applies nothing again.

        A body argument that fails to encode throws the serializer's exception; the arguments
        before it stay applied, it and those after it stay in args().
    */
    void toRequest(QRestClient &client, QNetworkRequest &request);

private:
    void storeArgs();

    template <typename... Args>
    void keepArguments(Args &&...arguments)
    {
        auto pack = std::make_shared<std::tuple<std::decay_t<Args>...>>(std::forward<Args>(arguments)...);
        m_args.reserve(m_args.size() + qsizetype(sizeof...(Args)));
        std::apply([this](auto &...argument) { (m_args.append(&argument), ...); }, *pack);
        m_ownedArgs.append(std::move(pack));
    }

    Method m_method;
    QUrl m_url;
    QString m_redactedPath;
    bool m_redacted;
    QList<QRestArg *> m_args;
    QUrlQuery m_query;
    QHash<const char *, QByteArray> m_headers;
    QHash<Attribute, QVariant> m_attributes;
    QVariant m_body;
    QVariant m_responseBody;
    // Typed arguments that args points into, shared by the copies of the request.
    QList<std::shared_ptr<void>> m_ownedArgs;
    // Deletes the multipart body with the last copy, unless a reply adopted it.
    std::shared_ptr<void> m_multiPartOwner;
};

extern PALOMER_EXPORT const QNetworkRequest::Attribute AttributeMethod;
extern PALOMER_EXPORT const QNetworkRequest::Attribute AttributeBody;
extern PALOMER_EXPORT const QNetworkRequest::Attribute AttributeResponseBody;
extern PALOMER_EXPORT const QNetworkRequest::Attribute AttributeTraceId;
extern PALOMER_EXPORT const QNetworkRequest::Attribute AttributeTraceAttempt;
extern PALOMER_EXPORT const QNetworkRequest::Attribute AttributeLogInterceptor;

#endif // QRESTREQUEST_H
