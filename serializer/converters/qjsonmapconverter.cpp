// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonmapconverter.h"
#include "qjsontypeargument_p.h"

#include <qjsonserializationexception.h>

#include <QtCore/qjsonobject.h>

using namespace KorvexPrivate;

// Requires QString as the key and captures the value type: "QMap<QString, QList<int> >" gives
// "QList<int>", while QMap<int,QString> does not match. A multi-map does not match either, since
// its name starts differently.
const QRegularExpression QJsonMapConverter::mapTypeRegex(
    QStringLiteral(R"(^(?:QMap|QHash)<\s*QString\s*,\s*(.*?)\s*>$)"));

QJsonMapConverter::QJsonMapConverter() = default;

QJsonMapConverter::~QJsonMapConverter() = default;

bool QJsonMapConverter::canConvert(int metaTypeId) const
{
    if (metaTypeId == QMetaType::QVariantMap || metaTypeId == QMetaType::QVariantHash)
        return true;
    // Asked for every element on the untyped path; no name to match there.
    if (metaTypeId == QMetaType::UnknownType)
        return false;
    return matchesTypePattern(mapTypeRegex, getCanonicalTypeName(metaTypeId));
}

QList<QJsonValue::Type> QJsonMapConverter::jsonTypes() const
{
    static const QList<QJsonValue::Type> types{QJsonValue::Object};
    return types;
}

QJsonValue QJsonMapConverter::serialize(int propertyType, const QVariant &value, const SerializationHelper *helper) const
{
    const int valueType = getSubtype(propertyType);

    QVariant map = value;
    // Works on a copy, and also brings hashes into key order, because a QVariantMap is sorted by
    // key. This fails for a type with no registered conversion.
    if (!map.convert(QMetaType::fromType<QVariantMap>())) {
        throw QJsonSerializationException(QByteArray("Failed to convert type ") + registeredTypeName(propertyType)
                                          + " to a variant map. Make shure to register map types via "
                                            "QJsonSerializer::registerMapConverters");
    }

    // Valid because convert() succeeded, so the variant stores exactly a QVariantMap.
    const auto &entries = *static_cast<const QVariantMap *>(map.constData());
    QJsonObject object;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        object.insert(it.key(), helper->serializeSubtype(valueType, it.value(), it.key().toUtf8()));
    return object;
}

QVariant QJsonMapConverter::deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                                        const SerializationHelper *helper) const
{
    const int valueType = getSubtype(propertyType);
    // JSON that is not an object gives an empty object here, and so an empty map.
    const QJsonObject object = value.toObject();

    QVariantMap map;
    // The object's keys come in ascending order, so the hint puts each one right in place.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        map.insert(map.cend(), it.key(), helper->deserializeSubtype(valueType, it.value(), parent, it.key().toUtf8()));
    // Always a QVariantMap, even when a hash was requested; propertyType serves just to find the
    // value type.
    return map;
}

int QJsonMapConverter::getSubtype(int metaTypeId) const
{
    // No id is special-cased, unlike in canConvert(): the value type of QVariantMap and
    // QVariantHash is also looked up through the canonical name. For QHash<QString,int> the lambda
    // answers "int".
    return memoizedSubtype(mapTypeRegex, metaTypeId,
                           [&] { return typeArgument(mapTypeRegex, getCanonicalTypeName(metaTypeId)); });
}
