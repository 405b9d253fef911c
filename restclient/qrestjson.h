// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QRESTJSON_H
#define QRESTJSON_H

#include <palomer_export.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qflags.h>
#include <QtCore/qmetatype.h>
#include <QtCore/qvariant.h>

class QJsonSerializer;

/*!
    The REST client's JSON codec: one QJsonSerializer of its own, configured from a few flags,
    with a QJsonWrapperConverter added to it.

    Every QRestClient holds one and hands it to each body argument of a request. The typed
    toJson() and fromJson() go through serializer(), so the flags, the base64 setting and the
    wrapper converter apply to them.

    \code
    QRestJson json(QRestJson::AllowDefaultNull);
    const QByteArray text = json.toJson(Item{QStringLiteral("pear"), 3});  // {"count":3,"name":"pear"}
    const Item item = json.fromJson<Item>(text);
    const int answer = json.fromJson<int>("42");                           // scalars too
    \endcode

    toJson() and fromJson() throw the serializer's exceptions (QJsonSerializationException,
    QJsonDeserializationException), also for JSON text that does not parse.
*/
class PALOMER_EXPORT QRestJson
{
    Q_DISABLE_COPY_MOVE(QRestJson)

public:
    enum Flag {
        AllowDefaultNull = 0x1,
    };
    Q_DECLARE_FLAGS(Flags, Flag)

    explicit QRestJson(QFlags<QRestJson::Flag> flags = {});
    ~QRestJson();

    //! Drives the serializer's allowDefaultNull from AllowDefaultNull; other bits are ignored.
    void setFlags(QFlags<QRestJson::Flag> flags);
    void setValidateBase64(bool validate);

    //! Does nothing.
    void fromJson(const QByteArray &json, void *value);

    QJsonSerializer *serializer() const;

    //! Compact JSON text of \a value; a scalar value gives the scalar's text ("42", "\"a\"", "null").
    QByteArray toJson(const QVariant &value) const;
    //! The value of \a type that the JSON text \a json holds; any JSON value, scalars included.
    QVariant fromJson(const QByteArray &json, QMetaType type) const;

    template <typename T>
    QByteArray toJson(const T &value) const
    {
        return toJson(QVariant::fromValue(value));
    }

    template <typename T>
    T fromJson(const QByteArray &json) const
    {
        return fromJson(json, QMetaType::fromType<T>()).template value<T>();
    }

private:
    QJsonSerializer *m_serializer;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(QRestJson::Flags)

#endif // QRESTJSON_H
