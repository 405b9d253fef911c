// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QRESTARGUMENTS_H
#define QRESTARGUMENTS_H

#include <qattributebase.h>
#include <qbodybase.h>
#include <qheaderbase.h>
#include <qpathbase.h>
#include <qquerybase.h>
#include <qresponsebody.h>
#include <qrestjson.h>
#include <qrestrequest.h>

#include <QtCore/qiodevice.h>
#include <QtCore/qlocale.h>

#include <optional>
#include <type_traits>

namespace PalomerPrivate {

// One address for the whole program, so the body arguments' content types are one key.
inline constexpr char contentTypeHeader[] = "Content-Type";

template <typename T>
QString argumentText(const T &value);

inline QString argumentText(const QString &value)
{
    return value;
}

inline QString argumentText(const QByteArray &value)
{
    return value.isNull() ? QString() : QString::fromUtf8(value);
}

inline QString argumentText(const char *value)
{
    return value ? QString::fromUtf8(value) : QString();
}

inline QString argumentText(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

template <typename T>
QString argumentText(const std::optional<T> &value)
{
    return value ? argumentText(*value) : QString();
}

//! Text of a path, query or header value: numbers in C locale form, bools as true/false,
//! enums by number, an empty optional or a null string as null (no value), others through QVariant.
template <typename T>
QString argumentText(const T &value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value ? QStringLiteral("true") : QStringLiteral("false");
    else if constexpr (std::is_enum_v<T>)
        return QString::number(std::underlying_type_t<T>(value));
    else if constexpr (std::is_integral_v<T>)
        return QString::number(value);
    else if constexpr (std::is_floating_point_v<T>)
        return QString::number(double(value), 'g', QLocale::FloatingPointShortest);
    else
        return QVariant::fromValue(value).toString();
}

} // namespace PalomerPrivate

//! A path parameter of type T: QRestPath<int>("id", 7) fills "{id}".
template <typename T>
class QRestPath : public QPathBase
{
public:
    QRestPath(const char *name, const T &value)
        : QPathBase(name, PalomerPrivate::argumentText(value))
    {
    }
};

//! A query item of type T; a null string or an empty optional adds nothing.
template <typename T>
class QRestQuery : public QQueryBase
{
public:
    QRestQuery(const char *name, const T &value)
        : QQueryBase(name, PalomerPrivate::argumentText(value))
    {
    }
};

//! A request header of type T, keyed by the name pointer.
template <typename T>
class QRestHeader : public QHeaderBase
{
public:
    QRestHeader(const char *name, const T &value)
        : QHeaderBase(name, PalomerPrivate::argumentText(value))
    {
    }
};

/*!
    A body of type T written as JSON text with the client's QRestJson, with the content type
    "application/json". With a name it is one part of a multipart body. The value is copied
    into the argument.
*/
template <typename T>
class QRestJsonBody : public QBodyBase
{
public:
    explicit QRestJsonBody(T value)
        : value(std::move(value))
    {
    }
    QRestJsonBody(const char *name, T value)
        : QBodyBase(name),
          value(std::move(value))
    {
    }

    QVariant toBody(QRestJson &json, QHash<const char *, QByteArray> &headers) const override
    {
        headers.insert(PalomerPrivate::contentTypeHeader, QByteArrayLiteral("application/json"));
        return json.toJson(value);
    }

private:
    T value;
};

/*!
    A body sent as it is: bytes (QByteArray) or a device (a pointer to a QIODevice subclass,
    which stays the caller's), with an optional content type.
*/
template <typename T>
class QRestBody : public QBodyBase
{
    static_assert(std::is_same_v<T, QByteArray>
                      || (std::is_pointer_v<T> && std::is_base_of_v<QIODevice, std::remove_pointer_t<T>>),
                  "QRestBody takes a QByteArray or a pointer to a QIODevice");

public:
    explicit QRestBody(T value, QByteArray contentType = {})
        : value(std::move(value)),
          contentType(std::move(contentType))
    {
    }
    QRestBody(const char *name, T value, QByteArray contentType = {})
        : QBodyBase(name),
          value(std::move(value)),
          contentType(std::move(contentType))
    {
    }

    QVariant toBody(QRestJson &, QHash<const char *, QByteArray> &headers) const override
    {
        if (!contentType.isEmpty())
            headers.insert(PalomerPrivate::contentTypeHeader, contentType);
        if constexpr (std::is_same_v<T, QByteArray>)
            return value;
        else
            return QVariant::fromValue(static_cast<QIODevice *>(value));
    }

private:
    T value;
    QByteArray contentType;
};

//! The device of type Device that receives the response body.
template <typename Device>
class QRestResponseBody : public QResponseBody
{
    static_assert(std::is_base_of_v<QIODevice, Device>, "QRestResponseBody takes a QIODevice subclass");

public:
    explicit QRestResponseBody(Device *device)
        : QResponseBody(device)
    {
    }
};

//! A per-call setting: QRestAttribute<QRestRequest::Timeout, int>(5000).
template <QRestRequest::Attribute Key, typename T>
class QRestAttribute : public QAttributeBase
{
public:
    explicit QRestAttribute(const T &value)
        : QAttributeBase(QVariant::fromValue(value))
    {
    }

    using QAttributeBase::apply;
    void apply(QRestRequest &request) const override
    {
        applyAttr(Key, request);
    }
};

using QRestTimeout = QRestAttribute<QRestRequest::Timeout, int>;
using QRestRetryTimes = QRestAttribute<QRestRequest::RetryTimes, int>;
using QRestRetryInterval = QRestAttribute<QRestRequest::RetryInterval, int>;
using QRestContext = QRestAttribute<QRestRequest::Context, QObject *>;

#endif // QRESTARGUMENTS_H
