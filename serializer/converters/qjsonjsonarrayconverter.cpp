// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonjsonarrayconverter.h"

#include <QtCore/qjsonarray.h>

// Moves a JSON array between QVariant and QJsonValue in both directions with no conversion of its
// elements: the helper is ignored, so no element reaches the converter of its own type.
QJsonJsonArrayConverter::QJsonJsonArrayConverter() = default;

QJsonJsonArrayConverter::~QJsonJsonArrayConverter() = default;

bool QJsonJsonArrayConverter::canConvert(int metaTypeId) const
{
    return metaTypeId == QMetaType::QJsonArray;
}

QList<QJsonValue::Type> QJsonJsonArrayConverter::jsonTypes() const
{
    static const QList<QJsonValue::Type> types{QJsonValue::Array};
    return types;
}

QJsonValue QJsonJsonArrayConverter::serialize(int, const QVariant &value, const SerializationHelper *) const
{
    // A variant that neither holds a QJsonArray nor converts to one yields an empty array, not an
    // error.
    return QJsonValue(value.toJsonArray());
}

QVariant QJsonJsonArrayConverter::deserialize(int, const QJsonValue &value, QObject *, const SerializationHelper *) const
{
    return QVariant(value.toArray());
}
