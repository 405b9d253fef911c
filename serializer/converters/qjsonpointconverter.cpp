// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonpointconverter.h"
#include "qjsongeometryconverters_p.h"

#include <qjsonnumbers_p.h>

#include <qjsondeserializationexception.h>
#include <qjsonserializationexception.h>

#include <QtCore/qpoint.h>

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

QJsonValue QJsonPointConverter::serialize(int propertyType, const QVariant &value, const SerializationHelper *) const
{
    switch (propertyType) {
    case QMetaType::QPoint: {
        const QPoint point = value.toPoint();
        return QJsonObject{{QStringLiteral("x"), point.x()}, {QStringLiteral("y"), point.y()}};
    }
    case QMetaType::QPointF: {
        const QPointF point = value.toPointF();
        return QJsonObject{{QStringLiteral("x"), point.x()}, {QStringLiteral("y"), point.y()}};
    }
    default:
        throw QJsonSerializationException(QJsonGeometry::invalidMetaTypeMessage(propertyType));
    }
}

QVariant QJsonPointConverter::deserialize(int propertyType, const QJsonValue &value, QObject *,
                                          const SerializationHelper *) const
{
    const QJsonObject object = value.toObject();
    const QLatin1String xKey("x");
    const QLatin1String yKey("y");
    if (!QJsonGeometry::hasExactKeys(object, xKey, yKey))
        throw QJsonDeserializationException("Json object has no x or y properties or does have extra properties");

    const QJsonValue x = object.value(xKey);
    const QJsonValue y = object.value(yKey);
    if (!x.isDouble() || !y.isDouble())
        throw QJsonDeserializationException("Object properties x and y must be numbers");

    switch (propertyType) {
    case QMetaType::QPoint:
        return QPoint(KorvexPrivate::geometryInt(x), KorvexPrivate::geometryInt(y));
    case QMetaType::QPointF:
        return QPointF(x.toDouble(), y.toDouble());
    default:
        throw QJsonDeserializationException(QJsonGeometry::invalidMetaTypeMessage(propertyType));
    }
}
