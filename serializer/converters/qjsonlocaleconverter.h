// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONLOCALECONVERTER_H
#define QJSONLOCALECONVERTER_H

#include <korvex_export.h>
#include <qjsontypeconverter.h>

/*!
    Writes a QLocale as its name and reads it back.

    The serializer's useBcp47Locale setting chooses between the BCP 47 name ("de-CH") and
    the plain name ("de_CH"); the C locale is "C" in both. Text that names no locale is
    refused, except "C" and "".

    \code
    serializer.serialize(QLocale(QLocale::German, QLocale::Switzerland));   // "de-CH"
    \endcode
*/
class KORVEX_EXPORT QJsonLocaleConverter : public QJsonTypeConverter
{
public:
    QJsonLocaleConverter();
    ~QJsonLocaleConverter() override;

    bool canConvert(int metaTypeId) const override;
    QList<QJsonValue::Type> jsonTypes() const override;
    QJsonValue serialize(int propertyType, const QVariant &value, const SerializationHelper *helper) const override;
    QVariant deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                         const SerializationHelper *helper) const override;
};

#endif // QJSONLOCALECONVERTER_H
