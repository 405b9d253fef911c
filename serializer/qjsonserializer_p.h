// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONSERIALIZER_P_H
#define QJSONSERIALIZER_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Korvex API. It exists for the convenience of the
// library's own sources, is not installed and may change without notice.
//

#include "qjsonserializer.h"
#include "qjsonlookup_p.h"

class KORVEX_EXPORT QJsonSerializerPrivate
{
public:
    QJsonSerializerPrivate();
    ~QJsonSerializerPrivate();

    bool allowDefaultNull = false;
    bool keepObjectName = false;
    bool enumAsString = false;
    bool validateBase64 = true;
    bool useBcp47Locale = true;
    QJsonSerializer::ValidationFlags validationFlags = QJsonSerializer::StandardValidation;
    QJsonSerializer::Polymorphing polymorphing = QJsonSerializer::Enabled;
    QJsonSerializer::MultiMapMode multiMapMode = QJsonSerializer::MultiMapMode::Map;
    bool ignoreStoredAttribute = false;

    // The serializer's converters, its caches and everything that speeds their lookup up.
    QJsonLookup lookup;

    //! The converter for writing (\a valueType Undefined) or for reading a JSON value of
    //! \a valueType; it lives as long as the serializer.
    const QJsonTypeConverter *findConverter(int propertyType, QJsonValue::Type valueType = QJsonValue::Undefined)
    {
        return lookup.findConverter(propertyType, valueType);
    }
};

#endif // QJSONSERIALIZER_P_H
