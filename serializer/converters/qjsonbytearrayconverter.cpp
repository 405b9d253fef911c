// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonbytearrayconverter.h"

#include <qjsondeserializationexception.h>

#include <QtCore/qregularexpression.h>

// Turns byte arrays into base64 strings and back, claiming only the QByteArray type and JSON
// strings. The converter keeps no settings of its own: each read asks the helper for
// validateBase64, and the two checks it enables run before decoding.
QJsonBytearrayConverter::QJsonBytearrayConverter() = default;

QJsonBytearrayConverter::~QJsonBytearrayConverter() = default;

bool QJsonBytearrayConverter::canConvert(int metaTypeId) const
{
    return metaTypeId == QMetaType::QByteArray;
}

QList<QJsonValue::Type> QJsonBytearrayConverter::jsonTypes() const
{
    static const QList<QJsonValue::Type> types{QJsonValue::String};
    return types;
}

QJsonValue QJsonBytearrayConverter::serialize(int, const QVariant &value, const SerializationHelper *) const
{
    return QString::fromUtf8(value.toByteArray().toBase64());
}

QVariant QJsonBytearrayConverter::deserialize(int, const QJsonValue &value, QObject *,
                                              const SerializationHelper *helper) const
{
    // With validation off, fromBase64() skips symbols outside the alphabet, so malformed text
    // yields some bytes instead of an error.
    const bool validate = helper->getProperty("validateBase64").toBool();
    const QString text = value.toString();
    if (validate) {
        // Padded base64 comes in groups of four: "YWJ" (3 % 4 = 3) is refused, while "YWI=" passes
        // and decodes to "ab". Empty text passes both checks and gives an empty array.
        if (text.size() % 4 != 0)
            throw QJsonDeserializationException("String has invalid length for base64 encoding");
        // Compiled here, once, so that the threads sharing it only ever read it.
        static const QRegularExpression base64Pattern = [] {
            QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9+\\/]*(={0,2})$"));
            pattern.optimize();
            return pattern;
        }();
        if (!base64Pattern.match(text).hasMatch())
            throw QJsonDeserializationException("String contains unallowed symbols for base64 encoding");
    }
    return QByteArray::fromBase64(text.toUtf8());
}
