// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONRECTCONVERTER_H
#define QJSONRECTCONVERTER_H

#include <korvex_export.h>
#include <qjsontypeconverter.h>

/*!
    Writes QRect and QRectF as an object with the corners "topLeft" and "bottomRight".

    The corners are Qt's: inclusive for QRect (an empty QRect at the origin has the
    bottom-right corner (-1, -1)), exclusive for QRectF. They go back through the
    serializer as points.

    \code
    serializer.serialize(QRect(0, 0, 10, 5));
    // {"bottomRight":{"x":9,"y":4},"topLeft":{"x":0,"y":0}}
    \endcode
*/
class KORVEX_EXPORT QJsonRectConverter : public QJsonTypeConverter
{
public:
    QJsonRectConverter();
    ~QJsonRectConverter() override;

    bool canConvert(int metaTypeId) const override;
    QList<QJsonValue::Type> jsonTypes() const override;
    QJsonValue serialize(int propertyType, const QVariant &value, const SerializationHelper *helper) const override;
    QVariant deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                         const SerializationHelper *helper) const override;
};

#endif // QJSONRECTCONVERTER_H
