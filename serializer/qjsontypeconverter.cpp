// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsontypeconverter.h"
#include "qjsontypeconverter_p.h"
#include "qjsonlookup_p.h"

QJsonTypeConverter::SerializationHelper::SerializationHelper() = default;

QJsonTypeConverter::SerializationHelper::~SerializationHelper() = default;

QJsonTypeConverter::QJsonTypeConverter()
    : d(new QJsonTypeConverterPrivate)
{
}

// Defined here because QScopedPointer needs the complete private type to delete it.
QJsonTypeConverter::~QJsonTypeConverter() = default;

int QJsonTypeConverter::priority() const
{
    return d->priority;
}

// Only stores the number; nothing is notified from here.
void QJsonTypeConverter::setPriority(int priority)
{
    d->priority = priority;
}

QByteArray QJsonTypeConverter::getCanonicalTypeName(int propertyType) const
{
    // The lookup is static, so a converter needs no serializer to get the name.
    return QJsonLookup::typeName(propertyType);
}
