// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonlocaleconverter.h"

#include <qjsondeserializationexception.h>

#include <QtCore/qlocale.h>

QJsonLocaleConverter::QJsonLocaleConverter() = default;

QJsonLocaleConverter::~QJsonLocaleConverter() = default;

bool QJsonLocaleConverter::canConvert(int metaTypeId) const
{
    return metaTypeId == QMetaType::QLocale;
}

QList<QJsonValue::Type> QJsonLocaleConverter::jsonTypes() const
{
    static const QList<QJsonValue::Type> types{QJsonValue::String};
    return types;
}

QJsonValue QJsonLocaleConverter::serialize(int, const QVariant &value, const SerializationHelper *helper) const
{
    const bool bcp47 = helper->getProperty("useBcp47Locale").toBool();
    const QLocale locale = value.toLocale();
    // Qt's BCP 47 name of the C locale is "en", which would read back as English.
    if (bcp47 && locale != QLocale::c())
        return locale.bcp47Name();
    return locale.name();
}

QVariant QJsonLocaleConverter::deserialize(int, const QJsonValue &value, QObject *, const SerializationHelper *) const
{
    const QString name = value.toString();
    const QLocale locale(name);
    // Qt answers the C locale for any text it cannot map, so only an explicit "C" or "" means it.
    if (locale == QLocale::c() && name.compare(QLatin1String("C"), Qt::CaseInsensitive) != 0 && !name.isEmpty())
        throw QJsonDeserializationException("String cannot be interpreted as locale");
    return locale;
}
