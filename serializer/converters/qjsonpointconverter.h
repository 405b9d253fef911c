// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONPOINTCONVERTER_H
#define QJSONPOINTCONVERTER_H

#include <korvex_export.h>
#include <qjsontypeconverter.h>

/*!
    Writes QPoint and QPointF as an object with "x" and "y".

    The integer form reads a fractional number as 0 and refuses one beyond the int range.

    \code
    serializer.serialize(QPoint(3, -4));   // {"x":3,"y":-4}
    \endcode
*/
class KORVEX_EXPORT QJsonPointConverter : public QJsonTypeConverter
{
public:
    QJsonPointConverter();
    ~QJsonPointConverter() override;

    bool canConvert(int metaTypeId) const override;
    QList<QJsonValue::Type> jsonTypes() const override;
    QJsonValue serialize(int propertyType, const QVariant &value, const SerializationHelper *helper) const override;
    QVariant deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                         const SerializationHelper *helper) const override;
};

#endif // QJSONPOINTCONVERTER_H
