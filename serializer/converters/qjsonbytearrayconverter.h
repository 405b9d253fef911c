// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONBYTEARRAYCONVERTER_H
#define QJSONBYTEARRAYCONVERTER_H

#include <korvex_export.h>
#include <qjsontypeconverter.h>

/*!
    Writes a QByteArray as base64 text and reads it back.

    While the serializer's validateBase64 setting is on, text of a bad length or with
    symbols outside the base64 alphabet is refused.

    \code
    serializer.serialize(QByteArray("abc"));   // "YWJj"
    \endcode
*/
class KORVEX_EXPORT QJsonBytearrayConverter : public QJsonTypeConverter
{
public:
    QJsonBytearrayConverter();
    ~QJsonBytearrayConverter() override;

    bool canConvert(int metaTypeId) const override;
    QList<QJsonValue::Type> jsonTypes() const override;
    QJsonValue serialize(int propertyType, const QVariant &value, const SerializationHelper *helper) const override;
    QVariant deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                         const SerializationHelper *helper) const override;
};

#endif // QJSONBYTEARRAYCONVERTER_H
