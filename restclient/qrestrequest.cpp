// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qrestrequest.h"
#include "qrestrequest_p.h"
#include "qrestclient.h"
#include "qrestclient_p.h"
#include "qrestexception.h"

#include <QtCore/qiodevice.h>
#include <QtCore/qpointer.h>
#include <QtNetwork/qhttpmultipart.h>

#include <cstring>

// Collects the parts of one REST call and turns them into a QNetworkRequest. The setters only
// record state; toRequest() then lets the pending arguments change that state and writes URL,
// headers and attributes from the result, so it has to run after the description is complete.
// While arguments apply, path placeholders are filled through a PathTemplate that is found by way
// of a per-thread stack. Body and response device are not written to the network request here,
// only offered through their accessors. A failing argument or a refused header surfaces as an
// exception.
const QNetworkRequest::Attribute AttributeMethod = QNetworkRequest::Attribute(QNetworkRequest::User + 0);
const QNetworkRequest::Attribute AttributeBody = QNetworkRequest::Attribute(QNetworkRequest::User + 1);
const QNetworkRequest::Attribute AttributeResponseBody = QNetworkRequest::Attribute(QNetworkRequest::User + 2);
const QNetworkRequest::Attribute AttributeTraceId = QNetworkRequest::Attribute(QNetworkRequest::User + 3);
const QNetworkRequest::Attribute AttributeTraceAttempt = QNetworkRequest::Attribute(QNetworkRequest::User + 4);
const QNetworkRequest::Attribute AttributeLogInterceptor = QNetworkRequest::Attribute(QNetworkRequest::User + 5);

void QRestRequestPrivate::addDynamicProperties(QHash<const char *, QByteArray> &headers, const QObject *object)
{
    if (!object)
        return;
    // The names share their bytes with the object's own list, so the keys stay valid while
    // the object keeps the property.
    const QList<QByteArray> names = object->dynamicPropertyNames();
    for (const QByteArray &name : names)
        headers.insert(name.constData(), object->property(name.constData()).toByteArray());
}

// Covers both a QVariant without a value and one that holds a null pointer.
bool QRestRequestPrivate::isNullBody(const QVariant &body)
{
    return !body.isValid() || body.isNull();
}

namespace {

// RFC 7230 tchar: what a header name may consist of.
bool isTokenChar(uchar c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // strchr() also finds the terminating NUL of its string, so without the test for 0 a NUL byte
    // would pass as a token character.
    return c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// A name as a message shows it: control and non-ASCII bytes escaped, so the text stays one line.
QString printableName(const QByteArray &name)
{
    QString text;
    for (const char c : name) {
        // char may be signed, which would make bytes from 0x80 up negative and break the range
        // test. A line feed comes out as \x0a.
        const uchar byte = uchar(c);
        if (byte < 0x20 || byte >= 0x7f)
            text += QStringLiteral("\\x%1").arg(uint(byte), 2, 16, QLatin1Char('0'));
        else
            text += QLatin1Char(c);
    }
    return text;
}

QRestRequestPrivate::PathTemplate *&currentTemplate()
{
    // Top of this thread's stack of open templates. Returning the pointer by reference lets the
    // constructor push and the destructor pop by plain assignment.
    static thread_local QRestRequestPrivate::PathTemplate *current = nullptr;
    return current;
}

// "{" + name + "}" as it stands in the encoded template.
QString placeholderOf(const char *name)
{
    QString text = QString::fromUtf8(name);
    bool plain = true;
    for (const QChar c : std::as_const(text)) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '.'
              || u == '_' || u == '~')) {
            plain = false;
            break;
        }
    }
    // The template text is fully encoded, so the name has to be encoded the same way to match:
    // "user id" is looked up as "{user%20id}". Names of unreserved characters only are the same in
    // both forms and skip the QUrl.
    if (!plain) {
        QUrl encoder;
        encoder.setPath(text, QUrl::DecodedMode);
        text = encoder.path(QUrl::FullyEncoded);
    }
    return QLatin1Char('{') + text + QLatin1Char('}');
}

} // namespace

void QRestRequestPrivate::fillPathParameter(QRestRequest &request, const char *name, const QString &value)
{
    // During toRequest() the open template serves every fill of this request. Outside of it, a
    // temporary template reads the path, fills one name and is gone after the statement.
    if (PathTemplate *open = PathTemplate::of(request)) {
        open->fill(name, value);
        return;
    }
    PathTemplate(request).fill(name, value);
}

void QRestRequestPrivate::checkHeader(const QByteArray &name, const QByteArray &value, const char *where)
{
    // An empty name has no character for the loop to reject, so it is ruled out here.
    bool token = !name.isEmpty();
    for (const char c : name)
        token = token && isTokenChar(uchar(c));
    if (!token) {
        throw QRestException(RefusedError, QStringLiteral("The %1 \"%2\" is refused: a header name is a token "
                                                          "(letters, digits and !#$%&'*+-.^_`|~), without blanks, "
                                                          "colons or line breaks.")
                                               .arg(QLatin1String(where), printableName(name)));
    }
    for (const char c : value) {
        if (c == '\r' || c == '\n' || c == '\0') {
            throw QRestException(RefusedError, QStringLiteral("The %1 \"%2\" is refused: its value holds a CR, LF "
                                                              "or NUL, which would end the header line.")
                                                   .arg(QLatin1String(where), printableName(name)));
        }
    }
}

// Throws at the first header that fails, in the order of rawHeaderList().
void QRestRequestPrivate::checkHeaders(const QNetworkRequest &request)
{
    const QList<QByteArray> names = request.rawHeaderList();
    for (const QByteArray &name : names)
        checkHeader(name, request.rawHeader(name), "header");
}

QRestRequestPrivate::PathTemplate::PathTemplate(QRestRequest &request)
    : m_request(request),
      m_previous(currentTemplate())
{
    currentTemplate() = this;
}

// Restores the template that was open before, so templates must be destroyed in reverse order of
// construction on the thread that made them. As local objects they are, also when an argument
// throws.
QRestRequestPrivate::PathTemplate::~PathTemplate()
{
    currentTemplate() = m_previous;
}

// Compares addresses, not contents: a copy of the request does not find the original's template.
QRestRequestPrivate::PathTemplate *QRestRequestPrivate::PathTemplate::of(const QRestRequest &request)
{
    for (PathTemplate *open = currentTemplate(); open; open = open->m_previous) {
        if (&open->m_request == &request)
            return open;
    }
    return nullptr;
}

void QRestRequestPrivate::PathTemplate::fill(const char *name, const QString &value)
{
    // Percent-encoding leaves dots alone, so these two values would reach the URL as dot segments.
    // Only the whole value counts; "a..b" passes.
    if (value == QLatin1String(".") || value == QLatin1String("..")) {
        throw QRestException(QRestRequestPrivate::RefusedError,
                             QStringLiteral("The path parameter \"%1\" is refused: its value \"%2\" would move the "
                                            "path instead of naming a segment.")
                                 .arg(QString::fromUtf8(name), value));
    }

    QUrl &url = m_request.url();
    // Read lazily, and again when something else set the path since the last fill.
    if (!m_loaded || url.path(QUrl::FullyEncoded) != m_written) {
        // QUrl encodes braces, so "/users/{id}" reads back as "/users/%7Bid%7D" and has to be
        // turned back before a placeholder can match. Doing this on each fill would also revive
        // braces from values: with "/{a}/{b}" and a = "{b}", the kept text is "/%7Bb%7D/{b}", and
        // filling b touches only the last segment.
        m_text = url.path(QUrl::FullyEncoded);
        m_text.replace(QLatin1String("%7B"), QLatin1String("{"));
        m_text.replace(QLatin1String("%7D"), QLatin1String("}"));
        m_loaded = true;
    }

    // Everything but the unreserved characters: "/", "?", "#", "%", ";" and the braces too.
    m_text.replace(placeholderOf(name), QString::fromLatin1(QUrl::toPercentEncoding(value)));
    // The text already holds escapes, which TolerantMode keeps: the value "a/b" stays "a%2Fb".
    // DecodedMode would encode the percent sign again.
    url.setPath(m_text, QUrl::TolerantMode);
    // Taken from the URL and not from m_text, since QUrl may spell the path differently, for one
    // with encoded braces. The next fill compares against this spelling.
    m_written = url.path(QUrl::FullyEncoded);
}

// A query written in the path seeds m_query, which relies on m_url being declared before it. The
// redacted path starts as the decoded template, placeholders included.
QRestRequest::QRestRequest(Method method, const char *path)
    : m_method(method),
      m_url(QString::fromUtf8(path), QUrl::TolerantMode),
      m_redactedPath(m_url.path(QUrl::FullyDecoded)),
      m_redacted(false),
      m_query(m_url)
{
}

// Copies share the kept arguments and the multipart body but have their own argument list, so
// applying the arguments in one copy leaves them pending in the other.
QRestRequest::QRestRequest(const QRestRequest &other) = default;

QRestRequest::QRestRequest(QRestRequest &&other) noexcept = default;

QRestRequest &QRestRequest::operator=(const QRestRequest &other) = default;

QRestRequest &QRestRequest::operator=(QRestRequest &&other) noexcept = default;

QRestRequest::~QRestRequest() = default;

QRestRequest::Method QRestRequest::method() const
{
    return m_method;
}

QUrl &QRestRequest::url()
{
    return m_url;
}

const QUrl &QRestRequest::url() const
{
    return m_url;
}

// toRequest() takes the query from here and overwrites the one in url().
QUrlQuery &QRestRequest::url_query()
{
    return m_query;
}

const QVariant &QRestRequest::body() const
{
    return m_body;
}

const QVariant &QRestRequest::responseBody() const
{
    return m_responseBody;
}

const QList<QRestArg *> &QRestRequest::args() const
{
    return m_args;
}

const QHash<const char *, QByteArray> &QRestRequest::headers() const
{
    return m_headers;
}

const QHash<QRestRequest::Attribute, QVariant> &QRestRequest::attributes() const
{
    return m_attributes;
}

const QString &QRestRequest::redactedPath() const
{
    return m_redactedPath;
}

bool QRestRequest::isRedacted() const
{
    return m_redacted;
}

void QRestRequest::addArgument(QRestArg *argument)
{
    m_args.append(argument);
}

void QRestRequest::setHeader(const char *name, const QByteArray &value)
{
    m_headers.insert(name, value);
}

// Merges into the present headers: equal keys take the new value, other entries stay.
void QRestRequest::setHeaders(const QHash<const char *, QByteArray> &headers)
{
    m_headers.insert(headers);
}

void QRestRequest::setAttribute(Attribute attribute, const QVariant &value)
{
    m_attributes.insert(attribute, value);
}

void QRestRequest::setAttributes(const QHash<Attribute, QVariant> &attributes)
{
    m_attributes.insert(attributes);
}

void QRestRequest::setBody(const QByteArray &body)
{
    m_body = body;
}

void QRestRequest::setBody(const QHash<const char *, QByteArray> &headers, const QVariant &body)
{
    setHeaders(headers);
    m_body = body;
}

void QRestRequest::setBody(const QByteArray &name, const QHash<const char *, QByteArray> &headers,
                           const QVariant &body)
{
    // Null and empty differ: an empty, non-null name still makes a part. The name is not written
    // into the part, so a header that carries it has to come in headers.
    if (name.isNull()) {
        setBody(headers, body);
        return;
    }

    QHttpMultiPart *multiPart = nullptr;
    if (!m_body.isValid()) {
        multiPart = new QHttpMultiPart(QHttpMultiPart::MixedType);
        // The copies of the request, the network requests made from them and the replies'
        // copies of those share it; a parent given to it by other code owns it instead.
        m_multiPartOwner = std::shared_ptr<void>(multiPart, [guard = QPointer<QHttpMultiPart>(multiPart)](void *) {
            // The guard is null if the multipart was already deleted elsewhere; with a parent,
            // deletion is left to that parent.
            if (guard && !guard->parent())
                delete guard.data();
        });
        m_body = QVariant::fromValue(multiPart);
    } else if (m_body.metaType() == QMetaType::fromType<QHttpMultiPart *>()) {
        multiPart = m_body.value<QHttpMultiPart *>();
    }
    if (!multiPart) {
        // Turning the plain body into a part would leave its headers (a content type) on the
        // request, so the part is refused rather than the body silently rewritten.
        qWarning("QRestRequest: body part \"%s\" refused: the request already has a plain body",
                 name.constData());
        return;
    }

    QHttpPart part;
    for (auto it = headers.cbegin(), end = headers.cend(); it != end; ++it)
        part.setRawHeader(QByteArray(it.key()), it.value());
    // Only a pointer to a QObject type may be read as QObject*. A QIODevice is streamed and not
    // owned by the part, so it must live until the body is sent; other values are converted to
    // bytes.
    QIODevice *device = nullptr;
    if (body.metaType().flags() & QMetaType::PointerToQObject)
        device = qobject_cast<QIODevice *>(body.value<QObject *>());
    if (device)
        part.setBodyDevice(device);
    else
        part.setBody(body.toByteArray());
    multiPart->append(part);
}

void QRestRequest::setBody(QIODevice *device)
{
    QRestRequestPrivate::addDynamicProperties(m_headers, device);
    m_body = QVariant::fromValue(device);
}

void QRestRequest::setResponseBody(QIODevice *device, bool resume)
{
    QRestRequestPrivate::addDynamicProperties(m_headers, device);
    m_responseBody = QVariant::fromValue(device);
    if (!resume)
        return;
    // Appending keeps the bytes to resume from; write-only alone would truncate a file.
    if (!device->isOpen())
        device->open(QIODevice::WriteOnly | QIODevice::Append);
    if (!device->isOpen())
        return;
    // With 1000 bytes present, ResumeOffset becomes 1000 and writing goes on behind them. An empty
    // device gets no offset, like a request without resume.
    const qint64 size = device->size();
    if (size > 0) {
        m_attributes.insert(ResumeOffset, qlonglong(size));
        device->seek(size);
    }
}

// The path is taken as plain text, so a percent sign in it is encoded as %25. An open PathTemplate
// notices the changed path and reads it again at its next fill.
void QRestRequest::setUrlPath(const QString &path)
{
    m_url.setPath(path, QUrl::DecodedMode);
}

// Turns "/users/{id}" into "/users/<redacted>". Parameters that are not redacted keep their
// "{name}" here, as fill() works on the URL alone.
void QRestRequest::redactPathParameter(const char *name)
{
    m_redactedPath.replace(QLatin1Char('{') + QString::fromUtf8(name) + QLatin1Char('}'),
                           QStringLiteral("<redacted>"));
    m_redacted = true;
}

void QRestRequest::toRequest(QRestClient &client, QNetworkRequest &request)
{
    const bool relative = m_url.scheme().isEmpty();
    // Base headers go in first so that the request's own headers, set further down, replace those
    // of the same name.
    if (relative) {
        const QMap<const char *, QByteArray> &baseHeaders = client.baseHeaders();
        for (auto it = baseHeaders.cbegin(), end = baseHeaders.cend(); it != end; ++it)
            request.setRawHeader(QByteArray(it.key()), it.value());
    }

    QRestJson &json = client.json();
    // Open for the whole loop, so that all path arguments fill one kept text.
    QRestRequestPrivate::PathTemplate pathTemplate(*this);
    qsizetype applied = 0;
    try {
        // By index: an argument may append further arguments, which apply in turn.
        for (; applied < m_args.size(); ++applied)
            m_args.at(applied)->apply(json, *this);
    } catch (...) {
        // If the third of three arguments throws, the first two are dropped and the third stays
        // first in line for another call. m_ownedArgs is left alone because the remaining pointers
        // lead into it.
        m_args.remove(0, applied);
        throw;
    }
    // The pointers go before the packs they point into.
    m_args.clear();
    m_ownedArgs.clear();

    // Joined as text, not resolved: a base path "/api" and "/users/7" give "/api/users/7", where
    // URL resolution would drop "/api".
    const QString &baseUrl = QRestClientPrivate::get(&client)->baseUrlText;
    QUrl target = relative ? QUrl(baseUrl + m_url.toString(), QUrl::TolerantMode) : m_url;
    target.setQuery(m_query);
    request.setUrl(target);

    // Built the same way as the target, so the logged path also shows the base URL's path. It must
    // be stored before the attributes are copied below.
    if (m_redacted) {
        QUrl logUrl;
        if (relative) {
            logUrl = QUrl(baseUrl + m_redactedPath, QUrl::TolerantMode);
        } else {
            logUrl = m_url;
            logUrl.setPath(m_redactedPath, QUrl::DecodedMode);
        }
        m_attributes.insert(RedactedPath, logUrl.path(QUrl::FullyDecoded));
    }

    for (auto it = m_headers.cbegin(), end = m_headers.cend(); it != end; ++it)
        request.setRawHeader(QByteArray(it.key()), it.value());
    // Qt sends header text as it is: one check of the final set covers base headers, arguments,
    // device properties and a function's headers alike.
    QRestRequestPrivate::checkHeaders(request);

    for (auto it = m_attributes.cbegin(), end = m_attributes.cend(); it != end; ++it)
        request.setAttribute(QRestAttributes::networkAttribute(it.key()), it.value());

    // An interceptor may hold the network request past the life of this description.
    if (m_multiPartOwner)
        request.setAttribute(QRestAttributes::BodyOwnerAttribute, QVariant::fromValue(QRestBodyOwner{m_multiPartOwner}));
}

void QRestRequest::storeArgs()
{
}
