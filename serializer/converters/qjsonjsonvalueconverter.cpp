// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonjsonvalueconverter.h"

// Carries a QJsonValue of any kind in and out of a QVariant, with neither the type id nor the
// helper consulted.
QJsonJsonValueConverter::QJsonJsonValueConverter() = default;

QJsonJsonValueConverter::~QJsonJsonValueConverter() = default;

bool QJsonJsonValueConverter::canConvert(int metaTypeId) const
{
    return metaTypeId == QMetaType::QJsonValue;
}

QList<QJsonValue::Type> QJsonJsonValueConverter::jsonTypes() const
{
    // Lists the six kinds that can stand in a JSON document; QJsonValue::Undefined is left out.
    static const QList<QJsonValue::Type> types{QJsonValue::Null, QJsonValue::Bool, QJsonValue::Double,
                                               QJsonValue::String, QJsonValue::Array, QJsonValue::Object};
    return types;
}

QJsonValue QJsonJsonValueConverter::serialize(int, const QVariant &value, const SerializationHelper *) const
{
    return value.toJsonValue();
}

QVariant QJsonJsonValueConverter::deserialize(int, const QJsonValue &value, QObject *, const SerializationHelper *) const
{
    // The variant holds the QJsonValue itself, so a JSON null stays a valid variant with a null
    // value inside.
    return QVariant(value);
}
