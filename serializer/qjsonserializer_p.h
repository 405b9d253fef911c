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

#include <QtCore/qhash.h>
#include <QtCore/qreadwritelock.h>

class QJsonSerializerPrivate
{
public:
    QJsonSerializerPrivate();
    ~QJsonSerializerPrivate();

    // Process-wide registries. A lookup that needs two locks takes a serializer's
    // converterLock before factoryLock; writers take one lock only.
    static QReadWriteLock typedefLock;
    static QHash<int, QByteArray> typedefMapping;
    static QAtomicInt typedefsRegistered; // set once the first typedef is in typedefMapping
    static QReadWriteLock factoryLock;
    static QList<QSharedPointer<QJsonTypeConverterFactory>> typeConverterFactories;
    // The JSON kinds of each factory, as kindMask() bits, index for index with the list.
    static QList<quint32> typeConverterFactoryKinds;

    bool allowDefaultNull = false;
    bool keepObjectName = false;
    bool enumAsString = false;
    bool validateBase64 = true;
    bool useBcp47Locale = true;
    QJsonSerializer::ValidationFlags validationFlags = QJsonSerializer::StandardValidation;
    QJsonSerializer::Polymorphing polymorphing = QJsonSerializer::Enabled;
    QJsonSerializer::MultiMapMode multiMapMode = QJsonSerializer::MultiMapMode::Map;
    bool ignoreStoredAttribute = false;

    QReadWriteLock converterLock;
    QList<QSharedPointer<QJsonTypeConverter>> instanceConverters;
    QHash<int, QSharedPointer<QJsonTypeConverter>> serializeConverterCache;
    QHash<int, QSharedPointer<QJsonTypeConverter>> deserializeConverterCache;
    // The JSON kinds of each converter, index for index with instanceConverters. A converter's
    // jsonTypes() is taken to be fixed, so a lookup miss need not ask every converter again.
    QList<quint32> instanceConverterKinds;

    //! The converter for writing (\a valueType Undefined) or for reading a JSON value of \a valueType.
    QSharedPointer<QJsonTypeConverter> findConverter(int propertyType,
                                                     QJsonValue::Type valueType = QJsonValue::Undefined);

    static QByteArray getTypeName(int propertyTypeId);

    static quint32 kindBit(QJsonValue::Type type)
    {
        return 1u << (type == QJsonValue::Undefined ? 6 : int(type));
    }
    static quint32 kindMask(const QList<QJsonValue::Type> &types);
};

#endif // QJSONSERIALIZER_P_H
