// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONLINECONVERTER_H
#define QJSONLINECONVERTER_H

#include <korvex_export.h>
#include <qjsontypeconverter.h>

/*!
    Writes QLine and QLineF as an object with the points "p1" and "p2".

    The points go back through the serializer, so a failure inside one names it in the
    property trace.

    \code
    serializer.serialize(QLine(0, 0, 3, 4));   // {"p1":{"x":0,"y":0},"p2":{"x":3,"y":4}}
    \endcode
*/
class KORVEX_EXPORT QJsonLineConverter : public QJsonTypeConverter
{
public:
    QJsonLineConverter();
    ~QJsonLineConverter() override;

    bool canConvert(int metaTypeId) const override;
    QList<QJsonValue::Type> jsonTypes() const override;
    QJsonValue serialize(int propertyType, const QVariant &value, const SerializationHelper *helper) const override;
    QVariant deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                         const SerializationHelper *helper) const override;
};

#endif // QJSONLINECONVERTER_H
