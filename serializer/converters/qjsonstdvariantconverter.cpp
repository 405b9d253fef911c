// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonstdvariantconverter.h"
#include "qjsontypeargument_p.h"
#include "qjsonexceptioncontext_p.h"

#include <qjsondeserializationexception.h>
#include <qjsonserializationexception.h>

const QRegularExpression QJsonStdVariantConverter::variantTypeRegex(
    QStringLiteral(R"(^std::variant<(\s*.*?\s*(?:,\s*.*?\s*)*)>$)"));

namespace {

QByteArray alternativeHint(int typeId)
{
    return '<' + KorvexPrivate::registeredTypeName(typeId) + '>';
}

} // namespace

QJsonStdVariantConverter::QJsonStdVariantConverter() = default;

QJsonStdVariantConverter::~QJsonStdVariantConverter() = default;

bool QJsonStdVariantConverter::canConvert(int metaTypeId) const
{
    return KorvexPrivate::matchesTypePattern(variantTypeRegex, getCanonicalTypeName(metaTypeId));
}

QList<QJsonValue::Type> QJsonStdVariantConverter::jsonTypes() const
{
    static const QList<QJsonValue::Type> types{QJsonValue::Null, QJsonValue::Bool, QJsonValue::Double,
                                               QJsonValue::String, QJsonValue::Array, QJsonValue::Object};
    return types;
}

QJsonValue QJsonStdVariantConverter::serialize(int propertyType, const QVariant &value,
                                               const SerializationHelper *helper) const
{
    const QMetaType variantType = QMetaType::fromType<QVariant>();
    QVariant converted = value;
    if (!converted.canConvert(variantType) || !converted.convert(variantType)) {
        throw QJsonSerializationException("Failed to convert type " + KorvexPrivate::registeredTypeName(propertyType)
                                          + " to a QVariant. Make shure to register variant types via "
                                            "QJsonSerializer::registerVariantConverters");
    }
    const QVariant &held = converted.userType() == QMetaType::QVariant
                               ? *static_cast<const QVariant *>(converted.constData())
                               : converted;

    const QList<int> types = getSubtypes(propertyType);
    int heldType = held.userType();
    if (!types.contains(heldType)) {
        // A held value is never itself a QVariant: a QVariant alternative takes any value the others do not.
        if (!types.contains(QMetaType::QVariant)) {
            throw QJsonSerializationException("Invalid value given for type " + KorvexPrivate::registeredTypeName(propertyType) + " - was "
                                              + KorvexPrivate::registeredTypeName(heldType) + ", which is not a type of the given variant");
        }
        heldType = QMetaType::QVariant;
    }
    return helper->serializeSubtype(heldType, held, alternativeHint(heldType));
}

QVariant QJsonStdVariantConverter::deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                                               const SerializationHelper *helper) const
{
    const QList<int> types = getSubtypes(propertyType);
    {
        // Refusals are dropped, so they need not copy the frames around this value.
        KorvexPrivate::SpeculationScope speculation;
        for (const int type : types) {
            QVariant result;
            try {
                result = helper->deserializeSubtype(type, value, parent, alternativeHint(type));
            } catch (const QJsonDeserializationException &e) {
                // Too deep for one alternative is too deep for all; trying the others could only
                // repeat the descent, once per alternative and level.
                if (KorvexPrivate::isNestingLimitFailure(e))
                    throw;
                // This alternative does not read the value; its trace frame is closed already.
                continue;
            }
            // QVariant::fromValue() would unwrap the result; the serializer expects it wrapped.
            return QVariant(QMetaType::fromType<QVariant>(), &result);
        }
    }
    throw QJsonDeserializationException("Failed to deserialze value to " + KorvexPrivate::registeredTypeName(propertyType)
                                        + " because all possible sub-type converters rejected the passed value.");
}

QList<int> QJsonStdVariantConverter::getSubtypes(int propertyType) const
{
    return KorvexPrivate::typeArguments(variantTypeRegex, getCanonicalTypeName(propertyType));
}
