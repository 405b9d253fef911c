// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonjsonobjectconverter.h"

#include <QtCore/qjsonobject.h>

// Moves a JSON object between QVariant and QJsonValue in both directions, leaving the helper
// unused, so nested values stay raw JSON and are not converted one by one.
QJsonJsonObjectConverter::QJsonJsonObjectConverter() = default;

QJsonJsonObjectConverter::~QJsonJsonObjectConverter() = default;

bool QJsonJsonObjectConverter::canConvert(int metaTypeId) const
{
    return metaTypeId == QMetaType::QJsonObject;
}

QList<QJsonValue::Type> QJsonJsonObjectConverter::jsonTypes() const
{
    static const QList<QJsonValue::Type> types{QJsonValue::Object};
    return types;
}

QJsonValue QJsonJsonObjectConverter::serialize(int, const QVariant &value, const SerializationHelper *) const
{
    return QJsonValue(value.toJsonObject());
}

QVariant QJsonJsonObjectConverter::deserialize(int, const QJsonValue &value, QObject *, const SerializationHelper *) const
{
    // toObject() answers an empty object for JSON of another kind, so a mismatch does not throw
    // here.
    return QVariant(value.toObject());
}
