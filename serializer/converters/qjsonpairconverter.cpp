// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonpairconverter.h"
#include "qjsontypeargument_p.h"

#include <qjsondeserializationexception.h>
#include <qjsonserializationexception.h>

#include <QtCore/qjsonarray.h>

// Writes a pair as a JSON array of two elements and reads it back. Both directions take the member
// types from the pair's type name through getPairTypes() and pass each member to the helper. The
// value itself travels as a QVariantPair: serialize() converts to it, and deserialize() returns it
// without converting to the requested pair type.
const QRegularExpression QJsonPairConverter::pairTypeRegex(
    QStringLiteral(R"(^(?:QPair|std::pair)<\s*(.*?)\s*,\s*(.*?)\s*>$)"));

namespace {

// An unknown name gives UnknownType, the same answer getPairTypes() gives when the pattern does
// not match.
int typeIdOf(QStringView name)
{
    return QMetaType::fromName(name.toUtf8().trimmed()).id();
}

} // namespace

QJsonPairConverter::QJsonPairConverter() = default;

QJsonPairConverter::~QJsonPairConverter() = default;

bool QJsonPairConverter::canConvert(int metaTypeId) const
{
    return KorvexPrivate::matchesTypePattern(pairTypeRegex, getCanonicalTypeName(metaTypeId));
}

QList<QJsonValue::Type> QJsonPairConverter::jsonTypes() const
{
    static const QList<QJsonValue::Type> types{QJsonValue::Array};
    return types;
}

QJsonValue QJsonPairConverter::serialize(int propertyType, const QVariant &value, const SerializationHelper *helper) const
{
    const auto [firstType, secondType] = getPairTypes(propertyType);

    const QMetaType pairType = QMetaType::fromType<QVariantPair>();
    // A copy, because convert() works in place.
    QVariant converted = value;
    if (!converted.canConvert(pairType) || !converted.convert(pairType)) {
        throw QJsonSerializationException("Failed to convert type " + KorvexPrivate::registeredTypeName(propertyType)
                                          + " to QPair<QVariant, QVariant>. Make shure to register pair types via "
                                            "QJsonSerializer::registerPairConverters");
    }

    const auto &pair = *static_cast<const QVariantPair *>(converted.constData());
    QJsonArray array;
    array.append(helper->serializeSubtype(firstType, pair.first, QByteArrayLiteral("first")));
    array.append(helper->serializeSubtype(secondType, pair.second, QByteArrayLiteral("second")));
    return array;
}

QVariant QJsonPairConverter::deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                                         const SerializationHelper *helper) const
{
    const QJsonArray array = value.toArray();
    // QJsonArray::at() returns an undefined value beyond the end, so without this check [1] would
    // be read with no second member, and [1,2,3] would lose its third.
    if (array.size() != 2)
        throw QJsonDeserializationException("Json array must have exactly 2 elements to be read as a pair");

    const auto [firstType, secondType] = getPairTypes(propertyType);
    QVariantPair pair;
    // Both members get the parent of the pair, as the pair is no QObject that could own them.
    pair.first = helper->deserializeSubtype(firstType, array.at(0), parent, QByteArrayLiteral("first"));
    pair.second = helper->deserializeSubtype(secondType, array.at(1), parent, QByteArrayLiteral("second"));
    return QVariant::fromValue(pair);
}

std::pair<int, int> QJsonPairConverter::getPairTypes(int propertyType) const
{
    const auto match = pairTypeRegex.match(QString::fromUtf8(getCanonicalTypeName(propertyType)));
    if (!match.hasMatch())
        return {QMetaType::UnknownType, QMetaType::UnknownType};
    // "std::pair<int, QString>" gives the ids of int and QString.
    return {typeIdOf(match.capturedView(1)), typeIdOf(match.capturedView(2))};
}
