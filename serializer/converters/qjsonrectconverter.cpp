// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonrectconverter.h"
#include "qjsongeometryconverters_p.h"

#include <qjsondeserializationexception.h>
#include <qjsonserializationexception.h>

#include <QtCore/qrect.h>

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
    QJsonValue topLeft;
    QJsonValue bottomRight;
    switch (propertyType) {
    case QMetaType::QRect: {
        // Qt's inclusive corners: the reader's two-point constructor inverts exactly this.
        const QRect rect = value.toRect();
        topLeft = helper->serializeSubtype(QMetaType::QPoint, QVariant(rect.topLeft()), QByteArrayLiteral("topLeft"));
        bottomRight = helper->serializeSubtype(QMetaType::QPoint, QVariant(rect.bottomRight()),
                                               QByteArrayLiteral("bottomRight"));
        break;
    }
    case QMetaType::QRectF: {
        const QRectF rect = value.toRectF();
        topLeft = helper->serializeSubtype(QMetaType::QPointF, QVariant(rect.topLeft()), QByteArrayLiteral("topLeft"));
        bottomRight = helper->serializeSubtype(QMetaType::QPointF, QVariant(rect.bottomRight()),
                                               QByteArrayLiteral("bottomRight"));
        break;
    }
    default:
        throw QJsonSerializationException(QJsonGeometry::invalidMetaTypeMessage(propertyType));
    }
    return QJsonObject{{QStringLiteral("topLeft"), topLeft}, {QStringLiteral("bottomRight"), bottomRight}};
}

QVariant QJsonRectConverter::deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                                         const SerializationHelper *helper) const
{
    const QJsonObject object = value.toObject();
    const QLatin1String topLeftKey("topLeft");
    const QLatin1String bottomRightKey("bottomRight");
    if (!QJsonGeometry::hasExactKeys(object, topLeftKey, bottomRightKey)) {
        throw QJsonDeserializationException(
            "Json object has no topLeft or bottomRight properties or does have extra properties");
    }

    switch (propertyType) {
    case QMetaType::QRect: {
        const QPoint topLeft = helper->deserializeSubtype(QMetaType::QPoint, object.value(topLeftKey), parent,
                                                          QByteArrayLiteral("topLeft")).toPoint();
        const QPoint bottomRight = helper->deserializeSubtype(QMetaType::QPoint, object.value(bottomRightKey), parent,
                                                              QByteArrayLiteral("bottomRight")).toPoint();
        return QRect(topLeft, bottomRight);
    }
    case QMetaType::QRectF: {
        const QPointF topLeft = helper->deserializeSubtype(QMetaType::QPointF, object.value(topLeftKey), parent,
                                                           QByteArrayLiteral("topLeft")).toPointF();
        const QPointF bottomRight = helper->deserializeSubtype(QMetaType::QPointF, object.value(bottomRightKey),
                                                               parent, QByteArrayLiteral("bottomRight")).toPointF();
        return QRectF(topLeft, bottomRight);
    }
    default:
        throw QJsonDeserializationException(QJsonGeometry::invalidMetaTypeMessage(propertyType));
    }
}
