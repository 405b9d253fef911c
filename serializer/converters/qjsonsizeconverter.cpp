// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonsizeconverter.h"
#include "qjsongeometryconverters_p.h"

#include <qjsonnumbers_p.h>

#include <qjsondeserializationexception.h>
#include <qjsonserializationexception.h>

#include <QtCore/qsize.h>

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

QJsonValue QJsonSizeConverter::serialize(int propertyType, const QVariant &value, const SerializationHelper *) const
{
    switch (propertyType) {
    case QMetaType::QSize: {
        const QSize size = value.toSize();
        return QJsonObject{{QStringLiteral("width"), size.width()}, {QStringLiteral("height"), size.height()}};
    }
    case QMetaType::QSizeF: {
        const QSizeF size = value.toSizeF();
        return QJsonObject{{QStringLiteral("width"), size.width()}, {QStringLiteral("height"), size.height()}};
    }
    default:
        throw QJsonSerializationException(QJsonGeometry::invalidMetaTypeMessage(propertyType));
    }
}

QVariant QJsonSizeConverter::deserialize(int propertyType, const QJsonValue &value, QObject *,
                                         const SerializationHelper *) const
{
    const QJsonObject object = value.toObject();
    const QLatin1String widthKey("width");
    const QLatin1String heightKey("height");
    if (!QJsonGeometry::hasExactKeys(object, widthKey, heightKey)) {
        throw QJsonDeserializationException(
            "Json object has no width or height properties or does have extra properties");
    }

    const QJsonValue width = object.value(widthKey);
    const QJsonValue height = object.value(heightKey);
    if (!width.isDouble() || !height.isDouble())
        throw QJsonDeserializationException("Object properties width and height must be numbers");

    switch (propertyType) {
    case QMetaType::QSize:
        return QSize(KorvexPrivate::geometryInt(width), KorvexPrivate::geometryInt(height));
    case QMetaType::QSizeF:
        return QSizeF(width.toDouble(), height.toDouble());
    default:
        throw QJsonDeserializationException(QJsonGeometry::invalidMetaTypeMessage(propertyType));
    }
}
