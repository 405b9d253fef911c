// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonlineconverter.h"
#include "qjsongeometryconverters_p.h"

#include <qjsondeserializationexception.h>
#include <qjsonserializationexception.h>

#include <QtCore/qline.h>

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
    QJsonValue p1;
    QJsonValue p2;
    switch (propertyType) {
    case QMetaType::QLine: {
        const QLine line = value.toLine();
        p1 = helper->serializeSubtype(QMetaType::QPoint, QVariant(line.p1()), QByteArrayLiteral("p1"));
        p2 = helper->serializeSubtype(QMetaType::QPoint, QVariant(line.p2()), QByteArrayLiteral("p2"));
        break;
    }
    case QMetaType::QLineF: {
        const QLineF line = value.toLineF();
        p1 = helper->serializeSubtype(QMetaType::QPointF, QVariant(line.p1()), QByteArrayLiteral("p1"));
        p2 = helper->serializeSubtype(QMetaType::QPointF, QVariant(line.p2()), QByteArrayLiteral("p2"));
        break;
    }
    default:
        throw QJsonSerializationException(QJsonGeometry::invalidMetaTypeMessage(propertyType));
    }
    return QJsonObject{{QStringLiteral("p1"), p1}, {QStringLiteral("p2"), p2}};
}

QVariant QJsonLineConverter::deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                                         const SerializationHelper *helper) const
{
    const QJsonObject object = value.toObject();
    const QLatin1String p1Key("p1");
    const QLatin1String p2Key("p2");
    if (!QJsonGeometry::hasExactKeys(object, p1Key, p2Key))
        throw QJsonDeserializationException("Json object has no p1 or p2 properties or does have extra properties");

    switch (propertyType) {
    case QMetaType::QLine: {
        const QPoint p1 = helper->deserializeSubtype(QMetaType::QPoint, object.value(p1Key), parent,
                                                     QByteArrayLiteral("p1")).toPoint();
        const QPoint p2 = helper->deserializeSubtype(QMetaType::QPoint, object.value(p2Key), parent,
                                                     QByteArrayLiteral("p2")).toPoint();
        return QLine(p1, p2);
    }
    case QMetaType::QLineF: {
        const QPointF p1 = helper->deserializeSubtype(QMetaType::QPointF, object.value(p1Key), parent,
                                                      QByteArrayLiteral("p1")).toPointF();
        const QPointF p2 = helper->deserializeSubtype(QMetaType::QPointF, object.value(p2Key), parent,
                                                      QByteArrayLiteral("p2")).toPointF();
        return QLineF(p1, p2);
    }
    default:
        throw QJsonDeserializationException(QJsonGeometry::invalidMetaTypeMessage(propertyType));
    }
}
