// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonrectconverter.h"
#include "qjsongeometryconverters_p.h"

#include <QtCore/qrect.h>

namespace {

// Maps QRect and QRectF to and from an object with exactly two corner keys. The conversion itself
// runs in the shared QJsonGeometry templates; the converter supplies this shape, the corner
// accessors and the component types. The last entry is null because the corners are points rather
// than plain numbers.
const QJsonGeometry::Shape shape{QLatin1String("topLeft"), QLatin1String("bottomRight"),
                                 "Json object has no topLeft or bottomRight properties or does have extra properties",
                                 nullptr};

} // namespace

QJsonRectConverter::QJsonRectConverter() = default;

QJsonRectConverter::~QJsonRectConverter() = default;

bool QJsonRectConverter::canConvert(int metaTypeId) const
{
    return metaTypeId == QMetaType::QRect || metaTypeId == QMetaType::QRectF;
}

QList<QJsonValue::Type> QJsonRectConverter::jsonTypes() const
{
    static const QList<QJsonValue::Type> types{QJsonValue::Object};
    return types;
}

QJsonValue QJsonRectConverter::serialize(int propertyType, const QVariant &value,
                                         const SerializationHelper *helper) const
{
    // Qt's inclusive corners for QRect: the two-point constructor that reads it back inverts exactly this.
    return QJsonGeometry::serialize<QRect, QRectF>(
        shape, propertyType, value, [](const auto &geometry) {
            // The order follows the shape's keys. QRect(1, 2, 10, 5) gives (1, 2) and (10, 6),
            // while the QRectF with the same numbers ends at (11, 7).
            return std::pair(geometry.topLeft(), geometry.bottomRight());
        }, helper);
}

QVariant QJsonRectConverter::deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                                         const SerializationHelper *helper) const
{
    // Each rectangle type is paired with the point type of its own precision.
    return QJsonGeometry::deserialize<QRect, QPoint, QRectF, QPointF>(shape, propertyType, value, parent, helper);
}
