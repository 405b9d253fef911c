// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonwrapperconverter.h"

#include <qjsondeserializationexception.h>
#include <qjsongadgetconverter.h>
#include <qjsonpropertykeys_p.h>
#include <qjsonserializer.h>

#include <QtCore/qjsonobject.h>

#include <memory>

std::map<int, std::pair<const char *, int>> QJsonWrapperConverter::wrapTypes;

namespace {

QMetaType metaTypeOf(int typeId)
{
    return typeId == QMetaType::UnknownType ? QMetaType() : QMetaType(typeId);
}

struct GadgetDeleter
{
    QMetaType type;
    void operator()(void *gadget) const { type.destroy(gadget); }
};

} // namespace

QJsonWrapperConverter::QJsonWrapperConverter() = default;

QJsonWrapperConverter::~QJsonWrapperConverter() = default;

void QJsonWrapperConverter::registerWrapper(int metaTypeId, const char *name, int subtype)
{
    wrapTypes[metaTypeId] = {name, subtype};
}

bool QJsonWrapperConverter::canConvert(int metaTypeId) const
{
    return wrapTypes.find(metaTypeId) != wrapTypes.end();
}

QList<QJsonValue::Type> QJsonWrapperConverter::jsonTypes() const
{
    static const QList<QJsonValue::Type> types{QJsonValue::Object, QJsonValue::Null};
    return types;
}

QJsonValue QJsonWrapperConverter::serialize(int propertyType, const QVariant &value,
                                            const SerializationHelper *helper) const
{
    // Writing is the gadget converter's, message for message.
    static const QJsonGadgetConverter gadgetConverter;
    return gadgetConverter.serialize(propertyType, value, helper);
}

QVariant QJsonWrapperConverter::deserialize(int propertyType, const QJsonValue &value, QObject *,
                                            const SerializationHelper *helper) const
{
    const QMetaType metaType = metaTypeOf(propertyType);
    const QMetaObject *metaObject = metaType.metaObject();
    if (!metaObject)
        throw QJsonDeserializationException(QByteArray("Unable to get metaobject for gadget type") + metaType.name());

    QVariant result;
    void *gadget = nullptr;
    std::unique_ptr<void, GadgetDeleter> ownedGadget(nullptr, GadgetDeleter{});
    if (metaType.flags() & QMetaType::PointerToGadget) {
        if (value.isNull()) {
            void *const null = nullptr;
            return QVariant(metaType, &null);
        }
        const QMetaType gadgetType = QMetaType::fromName(metaObject->className());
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
        gadget = result.data();
    }
    if (!gadget) {
        throw QJsonDeserializationException(QByteArray("Failed to construct gadget of type ") + metaType.name()
                                            + ". Does is have a default constructor?");
    }

    const char *wrappedName = nullptr;
    int subtype = QMetaType::UnknownType;
    if (const auto entry = wrapTypes.find(propertyType); entry != wrapTypes.end()) {
        wrappedName = entry->second.first;
        subtype = entry->second.second;
    }

    const QJsonObject json = value.toObject();
    const auto flags = helper->getProperty("validationFlags").value<QJsonSerializer::ValidationFlags>();
    const bool noExtraProperties = flags.testFlag(QJsonSerializer::NoExtraProperties);
    const bool allProperties = flags.testFlag(QJsonSerializer::AllProperties);
    QJsonPropertyKeys::RequiredProperties required(metaObject, allProperties);
    for (auto it = json.constBegin(), end = json.constEnd(); it != end; ++it) {
        const QString key = it.key();
        const int index = QJsonPropertyKeys::indexOfProperty(metaObject, key);
        if (index < 0) {
            if (noExtraProperties) {
                throw QJsonDeserializationException("Found extra property " + key.toUtf8()
                                                    + " but extra properties are not allowed");
            }
            continue;
        }
        const QMetaProperty property = metaObject->property(index);
        // The key found the property by its exact name, so comparing names compares the key.
        if (wrappedName && qstrcmp(property.name(), wrappedName) == 0) {
            // The wrapped property takes its JSON value as the registered sub-type; Void skips it.
            if (subtype != QMetaType::Void)
                property.writeOnGadget(gadget, helper->deserializeSubtype(subtype, it.value(), nullptr, QByteArray()));
        } else {
            // A write Qt refuses (read-only, not convertible) is skipped on purpose.
            property.writeOnGadget(gadget, helper->deserializeSubtype(property, it.value(), nullptr));
        }
        required.markFound(index);
    }

    if (allProperties) {
        const bool ignoreStored = helper->getProperty("ignoreStoredAttribute").toBool();
        const QByteArrayList missing = required.missingNames(metaObject, 0, [ignoreStored](const QMetaProperty &property) {
            return ignoreStored || property.isStored();
        });
        if (!missing.isEmpty()) {
            throw QJsonDeserializationException(QByteArray("Not all properties for ") + metaObject->className()
                                                + " are present in the json object. Missing properties: "
                                                + missing.join(", "));
        }
    }

    ownedGadget.release();
    return result;
}

int QJsonWrapperConverter::getSubtype(int metaTypeId) const
{
    const auto entry = wrapTypes.find(metaTypeId);
    return entry == wrapTypes.end() ? int(QMetaType::UnknownType) : entry->second.second;
}
