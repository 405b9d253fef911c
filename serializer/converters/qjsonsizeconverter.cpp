// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonsizeconverter.h"
#include "qjsongeometryconverters_p.h"

#include <QtCore/qsize.h>

namespace {

// Maps QSize and QSizeF to and from an object with exactly two numeric members. As with the other
// geometry types, the shared QJsonGeometry templates do the conversion, and this shape gives them
// the keys and the messages for a wrong set of members and for members that are not numbers.
const QJsonGeometry::Shape shape{QLatin1String("width"), QLatin1String("height"),
                                 "Json object has no width or height properties or does have extra properties",
                                 "Object properties width and height must be numbers"};

} // namespace

QJsonSizeConverter::QJsonSizeConverter() = default;

QJsonSizeConverter::~QJsonSizeConverter() = default;

bool QJsonSizeConverter::canConvert(int metaTypeId) const
{
    return metaTypeId == QMetaType::QSize || metaTypeId == QMetaType::QSizeF;
}

QList<QJsonValue::Type> QJsonSizeConverter::jsonTypes() const
{
    static const QList<QJsonValue::Type> types{QJsonValue::Object};
    return types;
}

QJsonValue QJsonSizeConverter::serialize(int propertyType, const QVariant &value,
                                         const SerializationHelper *helper) const
{
    return QJsonGeometry::serialize<QSize, QSizeF>(
        shape, propertyType, value, [](const auto &geometry) {
            // Width comes first to match the shape's first key. A default QSize yields (-1, -1),
            // not zeros.
            return std::pair(geometry.width(), geometry.height());
        }, helper);
}

QVariant QJsonSizeConverter::deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                                         const SerializationHelper *helper) const
{
    // The component type follows the size type: int for QSize, qreal for QSizeF.
    return QJsonGeometry::deserialize<QSize, int, QSizeF, qreal>(shape, propertyType, value, parent, helper);
}
