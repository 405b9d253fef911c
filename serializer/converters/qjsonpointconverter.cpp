// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonpointconverter.h"
#include "qjsongeometryconverters_p.h"

#include <QtCore/qpoint.h>

namespace {

// Describes a point to the QJsonGeometry templates: the two keys and the messages for wrong keys
// and for values that are not numbers. Both directions pass it on, so they agree on the keys, and
// the templates do the conversion itself.
const QJsonGeometry::Shape shape{QLatin1String("x"), QLatin1String("y"),
                                 "Json object has no x or y properties or does have extra properties",
                                 "Object properties x and y must be numbers"};

} // namespace

QJsonPointConverter::QJsonPointConverter() = default;

QJsonPointConverter::~QJsonPointConverter() = default;

bool QJsonPointConverter::canConvert(int metaTypeId) const
{
    return metaTypeId == QMetaType::QPoint || metaTypeId == QMetaType::QPointF;
}

QList<QJsonValue::Type> QJsonPointConverter::jsonTypes() const
{
    static const QList<QJsonValue::Type> types{QJsonValue::Object};
    return types;
}

QJsonValue QJsonPointConverter::serialize(int propertyType, const QVariant &value,
                                          const SerializationHelper *helper) const
{
    return QJsonGeometry::serialize<QPoint, QPointF>(
        shape, propertyType, value, [](const auto &geometry) {
            // Generic, so that one lambda serves both types: the pair holds int for QPoint and
            // qreal for QPointF.
            return std::pair(geometry.x(), geometry.y());
        }, helper);
}

QVariant QJsonPointConverter::deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                                          const SerializationHelper *helper) const
{
    // Each point type is followed by the type of its coordinates.
    return QJsonGeometry::deserialize<QPoint, int, QPointF, qreal>(shape, propertyType, value, parent, helper);
}
