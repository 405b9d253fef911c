// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonstdoptionalconverter.h"
#include "qjsontypeargument_p.h"

#include <qjsonserializationexception.h>

// Converts std::optional types, recognised by their type name, to the contained value or null. The
// same pattern serves canConvert() and getSubtype(), which finds the contained type that the
// helper is then asked to convert. In both directions the optional itself is represented by a
// QVariant, so its conversions must be registered before a value can be written.
const QRegularExpression QJsonStdOptionalConverter::optionalTypeRegex(
    QStringLiteral(R"(^std::optional<\s*(.*?)\s*>$)"));

QJsonStdOptionalConverter::QJsonStdOptionalConverter() = default;

QJsonStdOptionalConverter::~QJsonStdOptionalConverter() = default;

bool QJsonStdOptionalConverter::canConvert(int metaTypeId) const
{
    return KorvexPrivate::matchesTypePattern(optionalTypeRegex, getCanonicalTypeName(metaTypeId));
}

QList<QJsonValue::Type> QJsonStdOptionalConverter::jsonTypes() const
{
    // The contained type may map to any kind of JSON value, and null stands for the empty
    // optional.
    static const QList<QJsonValue::Type> types{QJsonValue::Null, QJsonValue::Bool, QJsonValue::Double,
                                               QJsonValue::String, QJsonValue::Array, QJsonValue::Object};
    return types;
}

QJsonValue QJsonStdOptionalConverter::serialize(int propertyType, const QVariant &value,
                                                const SerializationHelper *helper) const
{
    const QMetaType variantType = QMetaType::fromType<QVariant>();
    // convert() changes the variant in place, so it works on a copy.
    QVariant converted = value;
    if (!converted.canConvert(variantType) || !converted.convert(variantType)) {
        throw QJsonSerializationException("Failed to convert type " + KorvexPrivate::registeredTypeName(propertyType)
                                          + " to a QVariant. Make shure to register optional types via "
                                            "QJsonSerializer::registerOptionalConverters");
    }
    // After conversion the payload may be a QVariant inside the QVariant; this takes off that
    // layer. The reference points into converted, which must stay unchanged while held is in use.
    const QVariant &held = converted.userType() == QMetaType::QVariant
                               ? *static_cast<const QVariant *>(converted.constData())
                               : converted;
    // Emptiness has to be tested before the type comparison, because a nullptr_t would fail it for
    // a contained type such as int.
    if (held.userType() == QMetaType::Nullptr)
        return QJsonValue::Null;

    const int subtype = getSubtype(propertyType);
    // A held value is never itself a QVariant, so std::optional<QVariant> takes whatever it holds.
    if (held.userType() != subtype && subtype != QMetaType::QVariant) {
        throw QJsonSerializationException("Invalid value given for type " + KorvexPrivate::registeredTypeName(propertyType) + " - was "
                                          + KorvexPrivate::registeredTypeName(held.userType()) + ", which is not the optionals value type ("
                                          + KorvexPrivate::registeredTypeName(subtype) + ")");
    }
    return helper->serializeSubtype(subtype, held, QByteArrayLiteral("value"));
}

QVariant QJsonStdOptionalConverter::deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                                                const SerializationHelper *helper) const
{
    // Null never reaches the contained type's converter, so for nested optionals it empties the
    // outermost one.
    QVariant inner = value.isNull()
                         ? QVariant::fromValue(nullptr)
                         : helper->deserializeSubtype(getSubtype(propertyType), value, parent, QByteArrayLiteral("value"));
    // QVariant::fromValue() would unwrap the inner value; the serializer expects it wrapped.
    return QVariant(QMetaType::fromType<QVariant>(), &inner);
}

int QJsonStdOptionalConverter::getSubtype(int propertyType) const
{
    const auto match = optionalTypeRegex.match(QString::fromUtf8(getCanonicalTypeName(propertyType)));
    if (!match.hasMatch())
        return QMetaType::UnknownType;
    // For "std::optional<std::optional<int>>" the capture is "std::optional<int>", as the pattern
    // is anchored to the last bracket. A name unknown to the meta-type system gives the same 0 as
    // a failed match.
    return QMetaType::fromName(match.capturedView(1).toUtf8().trimmed()).id();
}
