// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONTYPECONVERTERFACTORY_H
#define QJSONTYPECONVERTERFACTORY_H

#include <korvex_export.h>
#include <qjsontypeconverter.h>

#include <QtCore/qsharedpointer.h>

/*!
    Makes converters on demand: every serializer that needs one gets a converter of its own.

    The factory answers canConvert(), jsonTypes() and priority() through one converter it
    makes the first time it is asked and keeps; that converter is never handed to a
    serializer. Ask one of the three once before sharing the factory between threads
    (QJsonSerializer::addJsonTypeConverterFactory() does). A factory whose makeConverter()
    yields nothing at that moment takes no type in the serializers' lookups.
*/
class KORVEX_EXPORT QJsonTypeConverterFactory
{
    Q_DISABLE_COPY_MOVE(QJsonTypeConverterFactory)

public:
    QJsonTypeConverterFactory();
    virtual ~QJsonTypeConverterFactory();

    //! A new converter on every call.
    virtual QSharedPointer<QJsonTypeConverter> makeConverter() const = 0;

    //! False when makeConverter() yields nothing.
    bool canConvert(int metaTypeId) const;
    //! Empty when makeConverter() yields nothing.
    QList<QJsonValue::Type> jsonTypes() const;
    //! 0 when makeConverter() yields nothing.
    int priority() const;

private:
    friend class QJsonSerializer;

    const QJsonTypeConverter *sample() const;
    //! Whether the sample converter is there; reads only.
    bool hasSample() const { return !cachedConverter.isNull(); }

    mutable QSharedPointer<QJsonTypeConverter> cachedConverter;
};

#endif // QJSONTYPECONVERTERFACTORY_H
