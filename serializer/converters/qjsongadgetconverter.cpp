// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsongadgetconverter.h"
#include "qjsonpropertykeys_p.h"

#include <qjsoncreationrecord_p.h>

#include <qjsondeserializationexception.h>
#include <qjsonserializationexception.h>
#include <qjsonserializer.h>

#include <QtCore/qset.h>

#include <memory>

namespace {

// QMetaType(0) warns about an invalid type; a converter called directly may be handed 0.
QMetaType metaTypeOf(int typeId)
{
    // The default QMetaType has no meta-object, so serialize() and deserialize() both answer it
    // with their own exception.
    return typeId == QMetaType::UnknownType ? QMetaType() : QMetaType(typeId);
}

// Owns a gadget made on the heap until the read that fills it has succeeded.
struct GadgetDeleter
{
    // Must be the type whose create() made the gadget, since destroy() runs that type's destructor
    // and frees the memory. An owner holding null does not call its deleter, so the empty owner in
    // deserialize() can carry an invalid type.
    QMetaType type;
    void operator()(void *gadget) const { type.destroy(gadget); }
};

} // namespace

QJsonGadgetConverter::QJsonGadgetConverter() = default;

QJsonGadgetConverter::~QJsonGadgetConverter() = default;

bool QJsonGadgetConverter::canConvert(int metaTypeId) const
{
    // Qt flags these as gadgets without properties; their own converters or the fallback take them.
    static const QSet<int> excludedTypes{QMetaType::QKeySequence, QMetaType::QFont, QMetaType::QLocale};
    if (metaTypeId == QMetaType::UnknownType || excludedTypes.contains(metaTypeId))
        return false;
    // Accepts gadgets held by value as well as pointers to gadgets; serialize() and deserialize()
    // tell the two apart again by the PointerToGadget flag.
    return QMetaType(metaTypeId).flags() & (QMetaType::IsGadget | QMetaType::PointerToGadget);
}

QList<QJsonValue::Type> QJsonGadgetConverter::jsonTypes() const
{
    // Null is listed because a null gadget pointer is written as null, and deserialize() takes
    // null for both kinds of gadget.
    static const QList<QJsonValue::Type> types{QJsonValue::Object, QJsonValue::Null};
    return types;
}

QJsonValue QJsonGadgetConverter::serialize(int propertyType, const QVariant &value,
                                           const SerializationHelper *helper) const
{
    const QMetaType metaType = metaTypeOf(propertyType);
    const QMetaObject *metaObject = metaType.metaObject();
    if (!metaObject)
        throw QJsonSerializationException(QByteArray("Unable to get metaobject for type ") + metaType.name());

    // A value of the requested type is read in place; only another type needs a converted copy.
    QVariant converted;
    const QVariant *data = &value;
    if (value.metaType() != metaType) {
        converted = value;
        if (!converted.convert(metaType))
            throw QJsonSerializationException(QByteArray("Data is not of the required gadget type ") + metaType.name());
        data = &converted;
    }

    const void *gadget = data->constData();
    // For a pointer type the variant's data is the address of the stored pointer, so one more
    // dereference is needed to reach the gadget. A null pointer is a valid value here, whereas a
    // missing address for a gadget held by value is an error.
    if (metaType.flags() & QMetaType::PointerToGadget) {
        gadget = *static_cast<const void *const *>(gadget);
        if (!gadget)
            return QJsonValue::Null;
    } else if (!gadget) {
        throw QJsonSerializationException(QByteArray("Unable to get address of gadget ") + metaType.name());
    }

    const bool ignoreStored = helper->getProperty("ignoreStoredAttribute").toBool();
    QJsonObject json;
    for (const QMetaProperty &property : QJsonPropertyKeys::PropertyTable::properties(metaObject)) {
        if (!ignoreStored && !property.isStored())
            continue;
        QJsonPropertyKeys::insert(json, property.name(),
                                  helper->serializeSubtype(property, property.readOnGadget(gadget)));
    }
    return json;
}

// Makes the gadget first, then writes the JSON members into it one by one, and looks for missing
// properties last. A pointer type gets a heap gadget, which ownedGadget destroys if a later step
// throws; a value type is filled in place inside result.
QVariant QJsonGadgetConverter::deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                                           const SerializationHelper *helper) const
{
    const QMetaType metaType = metaTypeOf(propertyType);
    const QMetaObject *metaObject = metaType.metaObject();
    if (!metaObject)
        throw QJsonDeserializationException(QByteArray("Unable to get metaobject for gadget type") + metaType.name());

    QVariant result;
    void *gadget = nullptr;
    QMetaType gadgetType;
    std::unique_ptr<void, GadgetDeleter> ownedGadget(nullptr, GadgetDeleter{});
    if (metaType.flags() & QMetaType::PointerToGadget) {
        if (value.isNull()) {
            void *const null = nullptr;
            // The variant copies the pointer out of the address it is given, so the result is a
            // typed null pointer, unlike the invalid QVariant that null gives for a value type.
            return QVariant(metaType, &null);
        }
        // The meta-object of a pointer type names the class pointed to, so for Point* this looks
        // up Point. The lookup goes by name and fails when that value type is not registered.
        gadgetType = QMetaType::fromName(metaObject->className());
        if (!gadgetType.isValid()) {
            throw QJsonDeserializationException(QByteArray("Unable to get type of gadget from gadget-pointer type")
                                                + metaType.name());
        }
        gadget = gadgetType.create();
        ownedGadget = std::unique_ptr<void, GadgetDeleter>(gadget, GadgetDeleter{gadgetType});
        result = QVariant(metaType, &gadget);
    } else {
        if (value.isNull())
            return QVariant();
        result = QVariant(metaType);
        // This points into the variant's own storage, so the property writes below change result
        // directly. Reassigning result before they are done would leave the pointer dangling.
        gadget = result.data();
    }
    if (!gadget) {
        throw QJsonDeserializationException(QByteArray("Failed to construct gadget of type ") + metaType.name()
                                            + ". Does is have a default constructor?");
    }

    const QJsonObject json = value.toObject();
    const auto flags = helper->getProperty("validationFlags").value<QJsonSerializer::ValidationFlags>();
    const bool noExtraProperties = flags.testFlag(QJsonSerializer::NoExtraProperties);
    const bool allProperties = flags.testFlag(QJsonSerializer::AllProperties);
    QJsonPropertyKeys::RequiredProperties required(metaObject, allProperties);
    const auto readProperty = [&](int index, const QMetaProperty &property, const QJsonValue &member) {
        // Marked before the Void check, so a property skipped for its Void subtype still counts as
        // present under AllProperties.
        required.markFound(index);
        const int subtype = propertySubtype(propertyType, property);
        if (subtype == QMetaType::Void)
            return;
        const QMetaType readType = subtype == QMetaType::UnknownType ? property.metaType() : QMetaType(subtype);
        // Property values get no parent, except objects reached only through a QPointer: those
        // belong to the object this gadget is part of (or the caller's parent), not to nobody.
        QObject *const valueParent = (readType.flags() & QMetaType::TrackingPointerToQObject) ? parent : nullptr;
        // Taken before the read, so that a refused write discards what was recorded for this
        // property and leaves the records of earlier ones alone.
        const std::size_t created = QJsonCreationRecord::position();
        const QVariant read = subtype == QMetaType::UnknownType
            ? helper->deserializeSubtype(property, member, valueParent)
            : helper->deserializeSubtype(subtype, member, valueParent,
                                         QByteArray::fromRawData(property.name(), qstrlen(property.name())));
        // A write Qt refuses (read-only, not convertible) is skipped on purpose; nothing keeps
        // what was read for it then.
        if (!property.writeOnGadget(gadget, read))
            QJsonCreationRecord::discardSince(created);
    };
    const auto *table = QJsonPropertyKeys::PropertyTable::of(metaObject);
    const bool allKnown = table && table->visitAll(json, readProperty);
    // When visitAll() returned true, begin and end coincide and the loop does not run. Otherwise
    // the keys are looked up one at a time, which is also where extra properties are found.
    for (auto it = json.constBegin(), end = allKnown ? json.constBegin() : json.constEnd(); it != end; ++it) {
        const QString key = it.key();
        const int index = QJsonPropertyKeys::indexOfProperty(metaObject, key);
        if (index < 0) {
            if (noExtraProperties) {
                throw QJsonDeserializationException("Found extra property " + QJsonPropertyKeys::printable(key.toUtf8())
                                                    + " but extra properties are not allowed");
            }
            continue;
        }
        readProperty(index, metaObject->property(index), it.value());
    }

    if (allProperties) {
        const bool ignoreStored = helper->getProperty("ignoreStoredAttribute").toBool();
        // The filter picks the properties that serialize() would write, so an object written
        // without its non-stored properties still passes AllProperties under the same
        // ignoreStoredAttribute setting.
        const QByteArrayList missing = required.missingNames(metaObject, 0, [ignoreStored](const QMetaProperty &property) {
            return ignoreStored || property.isStored();
        });
        if (!missing.isEmpty()) {
            throw QJsonDeserializationException(QByteArray("Not all properties for ") + metaObject->className()
                                                + " are present in the json object. Missing properties: "
                                                + missing.join(", "));
        }
    }

    // From here the read as a whole owns it: a later failure of the read deletes it.
    if (ownedGadget)
        QJsonCreationRecord::recordGadget(gadgetType, ownedGadget.release());
    // For a pointer type this carries just the address, and the creation record owns the gadget by
    // now; for a value type ownedGadget stayed empty and the variant holds the filled gadget
    // itself.
    return result;
}

// The answer steers readProperty: UnknownType reads the member by the property's declared type,
// Void would skip it, and another id would have it read as that type before the write.
int QJsonGadgetConverter::propertySubtype(int, const QMetaProperty &) const
{
    return QMetaType::UnknownType;
}
