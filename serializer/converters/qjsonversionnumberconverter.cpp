// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonversionnumberconverter.h"

#include <qjsondeserializationexception.h>

#include <QtCore/qversionnumber.h>

// Writes a QVersionNumber as its dotted string and parses it back, with an empty string standing
// for the null version in both directions.
QJsonVersionNumberConverter::QJsonVersionNumberConverter() = default;

QJsonVersionNumberConverter::~QJsonVersionNumberConverter() = default;

bool QJsonVersionNumberConverter::canConvert(int metaTypeId) const
{
    return metaTypeId == qMetaTypeId<QVersionNumber>();
}

QList<QJsonValue::Type> QJsonVersionNumberConverter::jsonTypes() const
{
    static const QList<QJsonValue::Type> types{QJsonValue::String};
    return types;
}

QJsonValue QJsonVersionNumberConverter::serialize(int, const QVariant &value, const SerializationHelper *) const
{
    return value.value<QVersionNumber>().toString();
}

QVariant QJsonVersionNumberConverter::deserialize(int, const QJsonValue &value, QObject *,
                                                  const SerializationHelper *) const
{
    const QString text = value.toString();
    // toString() also gives an empty string for a value that is not a string, so such a value
    // reads as the null version and never reaches the throw below.
    if (text.isEmpty())
        return QVariant::fromValue(QVersionNumber());

    qsizetype suffixIndex = 0;
    const QVersionNumber version = QVersionNumber::fromString(text, &suffixIndex);
    if (version.isNull())
        throw QJsonDeserializationException("Invalid version number, no segments found");
    // For "1.2.3-beta" parsing stops at index 5 of 10, so 1.2.3 is returned with a warning; for
    // "1.2.3" the index equals the size.
    if (suffixIndex < text.size())
        qWarning("Parsed QVersionNumber with suffix - suffixes are discarded!");
    return QVariant::fromValue(version);
}
