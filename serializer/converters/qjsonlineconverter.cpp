// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonlineconverter.h"
#include "qjsongeometryconverters_p.h"

#include <QtCore/qline.h>

namespace {

// Without a numbers message the shared reader skips its check that both parts are JSON numbers;
// the parts here are point objects, which that check would refuse.
const QJsonGeometry::Shape shape{QLatin1String("p1"), QLatin1String("p2"),
                                 "Json object has no p1 or p2 properties or does have extra properties",
                                 nullptr};

} // namespace

QJsonLineConverter::QJsonLineConverter() = default;

QJsonLineConverter::~QJsonLineConverter() = default;

bool QJsonLineConverter::canConvert(int metaTypeId) const
{
    return metaTypeId == QMetaType::QLine || metaTypeId == QMetaType::QLineF;
}

QList<QJsonValue::Type> QJsonLineConverter::jsonTypes() const
{
    static const QList<QJsonValue::Type> types{QJsonValue::Object};
    return types;
}

QJsonValue QJsonLineConverter::serialize(int propertyType, const QVariant &value,
                                         const SerializationHelper *helper) const
{
    // The lambda is generic because the template calls it with either form: a QLine gives a pair
    // of QPoint, a QLineF a pair of QPointF, and that part type picks the converter for the
    // points.
    return QJsonGeometry::serialize<QLine, QLineF>(
        shape, propertyType, value, [](const auto &geometry) {
            return std::pair(geometry.p1(), geometry.p2());
        }, helper);
}

QVariant QJsonLineConverter::deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                                         const SerializationHelper *helper) const
{
    // Each line form is followed by its point type. An object with a missing or third key throws
    // before a point is read.
    return QJsonGeometry::deserialize<QLine, QPoint, QLineF, QPointF>(shape, propertyType, value, parent, helper);
}
