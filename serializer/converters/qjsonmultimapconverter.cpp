// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonmultimapconverter.h"
#include "qjsontypeargument_p.h"

#include <korvexcontainerconversions.h>
#include <qjsondeserializationexception.h>
#include <qjsonexceptioncontext.h>
#include <qjsonserializationexception.h>
#include <qjsonserializer.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>

#include <algorithm>

using namespace KorvexPrivate;

// Captures the value type of a QString-keyed multi-map: "QMultiMap<QString, int>" gives "int".
// Plain QMap and QHash names do not match.
const QRegularExpression QJsonMultiMapConverter::mapTypeRegex(
    QStringLiteral(R"(^(?:QMultiMap|QMultiHash)<\s*QString\s*,\s*(.*?)\s*>$)"));

namespace {

// Reads the multiMapMode setting, accepting the enum itself or a value convertible to it. An unset
// or unconvertible setting falls back to Map.
QJsonSerializer::MultiMapMode multiMapMode(const QJsonTypeConverter::SerializationHelper *helper)
{
    const QMetaType modeType = QMetaType::fromType<QJsonSerializer::MultiMapMode>();
    QVariant mode = helper->getProperty("multiMapMode");
    if (mode.metaType() != modeType && !mode.convert(modeType))
        return QJsonSerializer::MultiMapMode::Map;
    // At this point the variant holds the enum, either from the start or after convert(), so the
    // cast reads the right type.
    return *static_cast<const QJsonSerializer::MultiMapMode *>(mode.constData());
}

// Every entry of the multi-map, keys ascending and each key's values in the container's order.
MultiMapEntries collectEntries(int propertyType, const QVariant &value)
{
    MultiMapEntries entries;
    const MultiMapAccess access = findMultiMapAccess(propertyType);
    if (access.isValid() && access.listEntries(value, entries)) {
        // Hashes list their keys in hash order.
        const auto byKey = [](const auto &a, const auto &b) { return a.first < b.first; };
        // The sort must be stable to keep the values of one key in the container's order: b:1,
        // b:3, a:2 becomes a:2, b:1, b:3. Entries already in order skip it.
        if (!std::is_sorted(entries.cbegin(), entries.cend(), byKey))
            std::stable_sort(entries.begin(), entries.end(), byKey);
        return entries;
    }

    // A multi-map kind whose entries the library cannot reach: one value per key is all there is.
    QVariant map = value;
    if (!map.convert(QMetaType::fromType<QVariantMap>())) {
        throw QJsonSerializationException(QByteArray("Failed to convert type ") + registeredTypeName(propertyType)
                                          + " to a variant map. Make shure to register map types via "
                                            "QJsonSerializer::registerMapConverters");
    }
    const auto &values = *static_cast<const QVariantMap *>(map.constData());
    entries.reserve(values.size());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        entries.append({it.key(), it.value()});
    return entries;
}

} // namespace

QJsonMultiMapConverter::QJsonMultiMapConverter() = default;

QJsonMultiMapConverter::~QJsonMultiMapConverter() = default;

bool QJsonMultiMapConverter::canConvert(int metaTypeId) const
{
    // Asked for every element on the untyped path; no name to match there.
    if (metaTypeId == QMetaType::UnknownType)
        return false;
    return matchesTypePattern(mapTypeRegex, getCanonicalTypeName(metaTypeId));
}

QList<QJsonValue::Type> QJsonMultiMapConverter::jsonTypes() const
{
    static const QList<QJsonValue::Type> types{QJsonValue::Object, QJsonValue::Array};
    return types;
}

// Collects the entries sorted by key, then writes them in the form the setting asks for. The
// entries a:1, a:2, b:3 become {"a":[1,2],"b":[3]} in Map mode and [["a",1],["a",2],["b",3]]
// otherwise. A key with a single value still gets an array in Map mode.
QJsonValue QJsonMultiMapConverter::serialize(int propertyType, const QVariant &value,
                                             const SerializationHelper *helper) const
{
    const int valueType = getSubtype(propertyType);
    const MultiMapEntries entries = collectEntries(propertyType, value);
    const bool asObject = multiMapMode(helper) == QJsonSerializer::MultiMapMode::Map;

    QJsonObject object;
    QJsonArray pairs;
    // Has no increment of its own: the inner loop moves i past all entries of the current key. It
    // runs at least once, as the first entry equals its own key, so the outer loop ends.
    for (qsizetype i = 0; i < entries.size();) {
        const QString &key = entries.at(i).first;
        const QByteArray hint = key.toUtf8();
        // The entries of one key stand together: the key's array is built whole and stored once.
        QJsonArray values = asObject ? object.value(key).toArray() : QJsonArray();
        for (; i < entries.size() && entries.at(i).first == key; ++i) {
            QJsonValue json = helper->serializeSubtype(valueType, entries.at(i).second, hint);
            if (asObject)
                values.append(json);
            else
                pairs.append(QJsonArray{key, json});
        }
        if (asObject)
            object.insert(key, values);
    }
    if (asObject)
        return object;
    return pairs;
}

// Goes by the shape of the JSON, not by the multiMapMode setting, so data written in either mode
// can be read under both. Both shapes are first gathered into one entry list, from which the
// container is built at the end.
QVariant QJsonMultiMapConverter::deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                                             const SerializationHelper *helper) const
{
    if (!value.isObject() && !value.isArray())
        throw QJsonDeserializationException("Unsupported JSON-Type: " + QByteArray::number(int(value.type())));

    const int valueType = getSubtype(propertyType);
    MultiMapEntries entries;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            const QString key = it.key();
            const QByteArray hint = key.toUtf8();
            const QJsonValue values = it.value();
            // A bare value counts as the key's single entry: {"a":1} reads like {"a":[1]}.
            if (!values.isArray()) {
                entries.append({key, helper->deserializeSubtype(valueType, values, parent, hint)});
                continue;
            }
            // An array is always unfolded into one entry per element, so an empty one leaves no
            // trace of its key. Where the values are lists themselves, a single list must be
            // wrapped once more: {"a":[[1,2]]}.
            const QJsonArray array = values.toArray();
            for (const QJsonValue element : array)
                entries.append({key, helper->deserializeSubtype(valueType, element, parent, hint)});
        }
    } else {
        const QJsonArray array = value.toArray();
        entries.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QJsonValue entry = array.at(i);
            const QJsonArray pair = entry.toArray();
            // toArray() gives an empty array for anything else, so pair can be taken before this
            // check. The size test comes first, so at(0) is reached for two elements only.
            if (!entry.isArray() || pair.size() != 2 || !pair.at(0).isString()) {
                // Stays in scope while the exception is built. The index names the entry because a
                // malformed one may have no usable key, whereas valid entries use their key as the
                // hint.
                QJsonExceptionContext context(QMetaType::UnknownType, indexHint(i));
                throw QJsonDeserializationException("Invalid multi-map entry: expected an array of a key string "
                                                    "and a value");
            }
            const QString key = pair.at(0).toString();
            entries.append({key, helper->deserializeSubtype(valueType, pair.at(1), parent, key.toUtf8())});
        }
    }

    const MultiMapAccess access = findMultiMapAccess(propertyType);
    // With access to the container type, repeated keys survive, since the complete entry list is
    // handed over.
    if (access.isValid())
        return access.fromEntries(entries);

    // Without that access, insert() replaces an earlier value of the same key: a:1, a:2 leaves
    // a:2.
    QVariantMap map;
    for (const auto &[key, entryValue] : std::as_const(entries))
        map.insert(key, entryValue);
    return map;
}

int QJsonMultiMapConverter::getSubtype(int metaTypeId) const
{
    // Used by both directions, so writing and reading agree on the value type; for
    // QMultiHash<QString,int> the lambda answers "int".
    return memoizedSubtype(mapTypeRegex, metaTypeId,
                           [&] { return typeArgument(mapTypeRegex, getCanonicalTypeName(metaTypeId)); });
}
