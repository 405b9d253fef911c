// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONVERSIONNUMBERCONVERTER_H
#define QJSONVERSIONNUMBERCONVERTER_H

#include <korvex_export.h>
#include <qjsontypeconverter.h>

/*!
    Writes a QVersionNumber as dotted text and reads it back.

    A suffix after the numbers is dropped with a warning; text without a leading number
    is refused.

    \code
    serializer.serialize(QVariant::fromValue(QVersionNumber(1, 2, 3)));   // "1.2.3"
    \endcode
*/
class KORVEX_EXPORT QJsonVersionNumberConverter : public QJsonTypeConverter
{
public:
    QJsonVersionNumberConverter();
    ~QJsonVersionNumberConverter() override;

    bool canConvert(int metaTypeId) const override;
    QList<QJsonValue::Type> jsonTypes() const override;
    QJsonValue serialize(int propertyType, const QVariant &value, const SerializationHelper *helper) const override;
    QVariant deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                         const SerializationHelper *helper) const override;
};

#endif // QJSONVERSIONNUMBERCONVERTER_H
