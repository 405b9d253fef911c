// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONCHRONODURATIONCONVERTER_H
#define QJSONCHRONODURATIONCONVERTER_H

#include <korvex_export.h>
#include <qjsontypeconverter.h>

#include <chrono>

Q_DECLARE_METATYPE(std::chrono::nanoseconds)
Q_DECLARE_METATYPE(std::chrono::microseconds)
Q_DECLARE_METATYPE(std::chrono::milliseconds)
Q_DECLARE_METATYPE(std::chrono::seconds)
Q_DECLARE_METATYPE(std::chrono::minutes)
Q_DECLARE_METATYPE(std::chrono::hours)

/*!
    Writes the six std::chrono durations from nanoseconds to hours as their plain count.

    No unit is converted: 90 seconds and 90 minutes both write 90. A number is read back
    truncated toward zero; one beyond the range of the count type is refused.

    \code
    serializer.serialize(QVariant::fromValue(std::chrono::milliseconds(1500)));   // 1500
    \endcode
*/
class KORVEX_EXPORT QJsonChronoDurationConverter : public QJsonTypeConverter
{
public:
    QJsonChronoDurationConverter();
    ~QJsonChronoDurationConverter() override;

    bool canConvert(int metaTypeId) const override;
    QList<QJsonValue::Type> jsonTypes() const override;
    QJsonValue serialize(int propertyType, const QVariant &value, const SerializationHelper *helper) const override;
    QVariant deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                         const SerializationHelper *helper) const override;
};

#endif // QJSONCHRONODURATIONCONVERTER_H
