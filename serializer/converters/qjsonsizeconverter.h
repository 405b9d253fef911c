// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONSIZECONVERTER_H
#define QJSONSIZECONVERTER_H

#include <korvex_export.h>
#include <qjsontypeconverter.h>

/*!
    Writes QSize and QSizeF as an object with "width" and "height".

    The integer form reads a fractional number as 0 and refuses one beyond the int range.

    \code
    serializer.serialize(QSizeF(1.5, 2));   // {"height":2,"width":1.5}
    \endcode
*/
class KORVEX_EXPORT QJsonSizeConverter : public QJsonTypeConverter
{
public:
    QJsonSizeConverter();
    ~QJsonSizeConverter() override;

    bool canConvert(int metaTypeId) const override;
    QList<QJsonValue::Type> jsonTypes() const override;
    QJsonValue serialize(int propertyType, const QVariant &value, const SerializationHelper *helper) const override;
    QVariant deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                         const SerializationHelper *helper) const override;
};

#endif // QJSONSIZECONVERTER_H
