// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonstdtupleconverter.h"
#include "qjsontypeargument_p.h"

#include <qjsondeserializationexception.h>
#include <qjsonserializationexception.h>

#include <QtCore/qjsonarray.h>

// Converts std::tuple types, recognised by their type name, to JSON arrays by position.
// getSubtypes() reads the element types from that name, and both directions compare their number
// with the number of values before passing each value and its type to the helper. The tuple itself
// is handled as a QVariantList, so serialize() depends on a registered conversion to that list,
// and deserialize() returns such a list rather than a tuple.
const QRegularExpression QJsonStdTupleConverter::tupleTypeRegex(
    QStringLiteral(R"(^std::tuple<(\s*.*?\s*(?:,\s*.*?\s*)*)>$)"));

namespace {

// Names the element's position for the helper: index 2 becomes "<2>".
QByteArray elementHint(qsizetype index)
{
    return '<' + QByteArray::number(index) + '>';
}

} // namespace

QJsonStdTupleConverter::QJsonStdTupleConverter() = default;

QJsonStdTupleConverter::~QJsonStdTupleConverter() = default;

bool QJsonStdTupleConverter::canConvert(int metaTypeId) const
{
    return KorvexPrivate::matchesTypePattern(tupleTypeRegex, getCanonicalTypeName(metaTypeId));
}

QList<QJsonValue::Type> QJsonStdTupleConverter::jsonTypes() const
{
    static const QList<QJsonValue::Type> types{QJsonValue::Array};
    return types;
}

QJsonValue QJsonStdTupleConverter::serialize(int propertyType, const QVariant &value,
                                             const SerializationHelper *helper) const
{
    const QList<int> types = getSubtypes(propertyType);
    // The list is empty only when the name does not match the pattern; an unknown element type
    // still takes a place, as id 0.
    if (types.isEmpty())
        throw QJsonSerializationException("Failed to extract element types from " + KorvexPrivate::registeredTypeName(propertyType));

    const QMetaType listType = QMetaType::fromType<QVariantList>();
    QVariant converted = value;
    if (!converted.canConvert(listType) || !converted.convert(listType)) {
        throw QJsonSerializationException("Failed to convert type " + KorvexPrivate::registeredTypeName(propertyType)
                                          + " to a variant list. Make shure to register tuple types via "
                                            "QJsonSerializer::registerTupleConverters");
    }

    // The cast is valid only because convert() succeeded above. The reference points into
    // converted, which has to outlive the loop.
    const auto &elements = *static_cast<const QVariantList *>(converted.constData());
    // Equal counts keep types.at(i) in range below. This also stops a name that splits wrongly:
    // "std::tuple<int,std::pair<int,int>>" yields three parts for two elements.
    if (elements.size() != types.size()) {
        throw QJsonSerializationException("Element count mismatch on value for type " + KorvexPrivate::registeredTypeName(propertyType)
                                          + ". Detected " + QByteArray::number(types.size())
                                          + " types for the tuple, but the passed value has "
                                          + QByteArray::number(elements.size()) + " elements");
    }

    QJsonArray array;
    // The declared type at each position is passed along with the value, so the tuple's name
    // decides the conversion rather than the type the element happens to carry.
    for (qsizetype i = 0; i < elements.size(); ++i)
        array.append(helper->serializeSubtype(types.at(i), elements.at(i), elementHint(i)));
    return array;
}

QVariant QJsonStdTupleConverter::deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                                             const SerializationHelper *helper) const
{
    const QList<int> types = getSubtypes(propertyType);
    if (types.isEmpty())
        throw QJsonDeserializationException("Failed to extract element types from " + KorvexPrivate::registeredTypeName(propertyType));

    // toArray() gives an empty array for any other JSON value, which the count check then refuses,
    // since types is not empty here.
    const QJsonArray array = value.toArray();
    if (array.size() != types.size()) {
        throw QJsonDeserializationException("Element count mismatch on value for type " + KorvexPrivate::registeredTypeName(propertyType)
                                            + ". Detected " + QByteArray::number(types.size())
                                            + " types for the tuple, but the json array has "
                                            + QByteArray::number(array.size()) + " elements");
    }

    QVariantList elements;
    elements.reserve(array.size());
    // An exception from one element leaves the loop, so no partly filled list is returned.
    for (qsizetype i = 0; i < array.size(); ++i)
        elements.append(helper->deserializeSubtype(types.at(i), array.at(i), parent, elementHint(i)));
    return QVariant(std::move(elements));
}

QList<int> QJsonStdTupleConverter::getSubtypes(int propertyType) const
{
    return KorvexPrivate::typeArguments(tupleTypeRegex, getCanonicalTypeName(propertyType));
}
