// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonobjectconverter.h"
#include "qjsonpropertykeys_p.h"

#include <qjsoncreationrecord_p.h>

#include <qjsondeserializationexception.h>
#include <qjsonserializationexception.h>
#include <qjsonserializer.h>

#include <QtCore/qdebug.h>
#include <QtCore/qpointer.h>
#include <QtCore/qsharedpointer.h>

#include <memory>

// Turns QObject pointers into JSON objects and back through Qt's meta-object system. Writing
// unwraps the pointer, chooses the run-time or the declared class and walks that class's
// properties. Reading chooses the class, constructs the object, writes the keys into it and wraps
// it with toVariant(). Both directions hand nested values to the helper and use getMetaObject() to
// get from a type id to the declared class. While reading, positions in QJsonCreationRecord mark
// what has to be discarded when a result is not kept.
const QRegularExpression QJsonObjectConverter::sharedTypeRegex(QStringLiteral("^QSharedPointer<\\s*(.*?)\\s*>$"));
// The capture leaves out the spaces inside the brackets: "QPointer< Shape >" gives "Shape".
const QRegularExpression QJsonObjectConverter::trackingTypeRegex(QStringLiteral("^QPointer<\\s*(.*?)\\s*>$"));

namespace {

constexpr QMetaType::TypeFlags objectPointerFlags = QMetaType::PointerToQObject
                                                    | QMetaType::SharedPointerToQObject
                                                    | QMetaType::TrackingPointerToQObject;

QMetaType metaTypeOf(int typeId)
{
    return typeId == QMetaType::UnknownType ? QMetaType() : QMetaType(typeId);
}

// The first property every QObject has; objectName is written and required only on request.
int startIndex(bool keepObjectName)
{
    // Property indexes count from the base class up, so QObject's own come first and one start
    // index fits every subclass. With objectName at 0 the walk starts at 0 or 1.
    static const int objectNameIndex = QObject::staticMetaObject.indexOfProperty("objectName");
    return keepObjectName ? objectNameIndex : objectNameIndex + 1;
}

[[noreturn]] void throwNoPointer(const char *genericName)
{
    throw QJsonSerializationException(QByteArray("unable to get QObject pointer from type ") + genericName
                                      + ". Make shure to register pointer converters via QJsonSerializer::registerPointerConverters");
}

// The value converted to the generic form of its kind; the value is left alone.
template <typename Generic>
Generic genericPointer(const QVariant &value)
{
    const QMetaType genericType = QMetaType::fromType<Generic>();
    // The exact type needs no registered conversion, so it is read straight from the variant.
    if (value.metaType() == genericType)
        return *static_cast<const Generic *>(value.constData());
    // convert() changes the variant in place, hence the copy.
    QVariant copy = value;
    // canConvert() judges by type alone, and convert() can still fail for the value at hand; both
    // end in the same exception.
    if (!copy.canConvert(genericType) || !copy.convert(genericType))
        throwNoPointer(genericType.name());
    // Returned by value: a QSharedPointer gains its own reference before the local copy goes away.
    return *static_cast<const Generic *>(copy.constData());
}

} // namespace

QJsonObjectConverter::QJsonObjectConverter() = default;

QJsonObjectConverter::~QJsonObjectConverter() = default;

bool QJsonObjectConverter::canConvert(int metaTypeId) const
{
    if (metaTypeId == QMetaType::UnknownType)
        return false;
    return QMetaType(metaTypeId).flags() & objectPointerFlags;
}

QList<QJsonValue::Type> QJsonObjectConverter::jsonTypes() const
{
    // Null is listed because a null pointer is written as null and has to be read back.
    static const QList<QJsonValue::Type> types{QJsonValue::Object, QJsonValue::Null};
    return types;
}

QJsonValue QJsonObjectConverter::serialize(int propertyType, const QVariant &value,
                                           const SerializationHelper *helper) const
{
    const QMetaType metaType = metaTypeOf(propertyType);
    const auto flags = metaType.flags();

    QObject *object = nullptr;
    QSharedPointer<QObject> sharedObject; // keeps a shared object alive while it is written
    if (flags & QMetaType::PointerToQObject) {
        // The variant may hold a subclass pointer such as Shape*. Its storage can be read as a
        // QObject* because moc requires QObject to be the first base class, so this path needs no
        // registered conversion.
        if (value.metaType().flags() & QMetaType::PointerToQObject)
            object = *static_cast<QObject *const *>(value.constData()); // what Qt's own conversion reads
        else
            object = genericPointer<QObject *>(value);
    } else if (flags & QMetaType::SharedPointerToQObject) {
        sharedObject = genericPointer<QSharedPointer<QObject>>(value);
        object = sharedObject.data();
    } else {
        // A QPointer whose object has been deleted yields null here and is written as null. Unlike
        // the shared case, nothing keeps the object alive during the write.
        object = genericPointer<QPointer<QObject>>(value).data();
    }
    // Has to come before the polymorphism check and the property walk, which both dereference the
    // object.
    if (!object)
        return QJsonValue::Null;

    // Stays true for the modes the switch does not name, Forced among them; Enabled leaves the
    // decision to the object or its class.
    bool polymorphic = true;
    switch (int(helper->getProperty("polymorphing").value<QJsonSerializer::Polymorphing>())) {
    case QJsonSerializer::Disabled:
        polymorphic = false;
        break;
    case QJsonSerializer::Enabled:
        polymorphic = polyMetaObject(object);
        break;
    default:
        break;
    }

    QJsonObject json;
    const QMetaObject *metaObject = nullptr;
    if (polymorphic) {
        // The object may be of a class derived from the declared one; its additional properties
        // are then written too.
        metaObject = object->metaObject();
        json.insert(QLatin1String("@class"), QString::fromUtf8(metaObject->className()));
    } else {
        // Without polymorphism the declared type decides: a Shape* property holding a derived
        // object writes just the properties Shape has, and no "@class".
        metaObject = getMetaObject(propertyType);
        if (!metaObject)
            throw QJsonSerializationException(QByteArray("Unable to get metaobject for type ") + metaType.name());
    }

    const bool keepObjectName = helper->getProperty("keepObjectName").toBool();
    const bool ignoreStored = helper->getProperty("ignoreStoredAttribute").toBool();
    // When a derived class redeclares a property, both indexes are visited. The derived one comes
    // later and replaces the value under the same key, which agrees with the lookup by name when
    // reading.
    for (int index = startIndex(keepObjectName); index < metaObject->propertyCount(); ++index) {
        const QMetaProperty property = metaObject->property(index);
        if (!ignoreStored && !property.isStored())
            continue;
        QJsonPropertyKeys::insert(json, property.name(), helper->serializeSubtype(property, property.read(object)));
    }
    return json;
}

QVariant QJsonObjectConverter::deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                                           const SerializationHelper *helper) const
{
    const QMetaType metaType = metaTypeOf(propertyType);
    const auto flags = metaType.flags();
    if (value.isNull()) {
        // Qt does not convert a null QObject* to a subclass pointer, so answer in the requested type.
        if (flags & QMetaType::PointerToQObject) {
            QObject *const null = nullptr;
            return QVariant(metaType, &null);
        }
        return toVariant(nullptr, flags);
    }

    const auto validationFlags = helper->getProperty("validationFlags").value<QJsonSerializer::ValidationFlags>();
    const bool keepObjectName = helper->getProperty("keepObjectName").toBool();
    const int polymorphing = int(helper->getProperty("polymorphing").value<QJsonSerializer::Polymorphing>());

    // Needed even when "@class" names another class, since the requested class is checked against
    // this one.
    const QMetaObject *metaObject = getMetaObject(propertyType);
    if (!metaObject)
        throw QJsonDeserializationException(QByteArray("Unable to get metaobject for type ") + metaType.name());

    const QJsonObject json = value.toObject();
    // The "@class" key once it has chosen the class; otherwise it is an ordinary key.
    auto classIt = json.constEnd();
    if (polymorphing != QJsonSerializer::Disabled) {
        const auto found = json.constFind(QLatin1String("@class"));
        if (found != json.constEnd()) {
            // Classes are looked up by their pointer type: "Circle" becomes "Circle*", which must
            // be known to QMetaType under that name.
            const QByteArray className = found.value().toString().toUtf8() + '*';
            const QMetaObject *requested = QMetaType::fromName(className).metaObject();
            if (!requested) {
                throw QJsonDeserializationException("Unable to find class requested from json \"@class\" property: "
                                                    + QJsonPropertyKeys::printable(className));
            }
            // A class counts as inheriting itself, so naming the declared class passes. The check
            // stands before the construction, so no constructor of an unrelated class runs.
            if (!requested->inherits(metaObject)) {
                throw QJsonDeserializationException("Requested class from \"@class\" field, " + className
                                                    + ", does not inhert the property type " + metaType.name());
            }
            metaObject = requested;
            classIt = found;
        } else if (polymorphing == QJsonSerializer::Forced) {
            throw QJsonDeserializationException(
                "Json does not contain the \"@class\" field, but forced polymorphism requires it");
        }
    }

    // Taken before the construction, so that discarding back to it covers whatever the nested
    // reads below have recorded.
    const std::size_t created = QJsonCreationRecord::position();
    // Owned here until every key has been read: a failed read leaves nothing under the parent.
    // The type name spelled as moc normalises it, so the constructor is found at the first try.
    std::unique_ptr<QObject> object(metaObject->newInstance(QArgument<QObject *>("QObject*", parent)));
    if (!object) {
        throw QJsonDeserializationException(QByteArray("Failed to construct object of type ") + metaObject->className()
                                            + " (Does the constructor \"Q_INVOKABLE class(QObject*);\" exist?)");
    }

    const bool noExtraProperties = validationFlags.testFlag(QJsonSerializer::NoExtraProperties);
    const bool allProperties = validationFlags.testFlag(QJsonSerializer::AllProperties);
    QJsonPropertyKeys::RequiredProperties required(metaObject, allProperties);
    // Keys come in the order QJsonObject keeps them, not in that of the declarations, so a setter
    // cannot rely on an earlier declared property being set already.
    for (auto it = json.constBegin(), end = json.constEnd(); it != end; ++it) {
        // With polymorphism disabled classIt is still the end iterator and matches nothing here. A
        // "@class" key then becomes a dynamic property, or is refused under NoExtraProperties.
        if (it == classIt)
            continue;
        const QString key = it.key();
        const int index = QJsonPropertyKeys::indexOfProperty(metaObject, key);
        if (index >= 0) {
            const QMetaProperty property = metaObject->property(index);
            // Must be read before the nested value is deserialized, or a refused write could not
            // discard what that value recorded.
            const std::size_t written = QJsonCreationRecord::position();
            // Same as setProperty() under the name, without looking the name up again. A write
            // Qt refuses is not reported; nothing keeps what was read for it then.
            if (!property.write(object.get(), helper->deserializeSubtype(property, it.value(), object.get())))
                QJsonCreationRecord::discardSince(written);
            // Marked even when the write was refused: the later check asks whether the key was
            // present, not whether its value was stored.
            required.markFound(index);
            continue;
        }
        const QByteArray name = key.toUtf8();
        // Tested before the NUL check below, so a key with a NUL in it is still reported as extra
        // instead of being skipped.
        if (noExtraProperties) {
            throw QJsonDeserializationException("Found extra property " + QJsonPropertyKeys::printable(name)
                                                + " but extra properties are not allowed");
        }
        // Qt cuts a property name at a NUL, which could name a declared property: no such
        // dynamic property can exist, so the key is left out.
        if (name.contains('\0'))
            continue;
        // There is no declared type to pass, so the key goes along as the name. serialize() walks
        // declared properties alone and does not write this one back.
        object->setProperty(name.constData(), helper->deserializeSubtype(QMetaType::UnknownType, it.value(), object.get(), name));
    }

    if (allProperties) {
        // The start index and the stored test are those of serialize(), so a key it leaves out
        // under the same settings is not reported as missing.
        const bool ignoreStored = helper->getProperty("ignoreStoredAttribute").toBool();
        const QByteArrayList missing = required.missingNames(metaObject, startIndex(keepObjectName),
                                                             [ignoreStored](const QMetaProperty &property) {
                                                                 return ignoreStored || property.isStored();
                                                             });
        if (!missing.isEmpty()) {
            throw QJsonDeserializationException(QByteArray("Not all properties for ") + metaObject->className()
                                                + " are present in the json object Missing properties: "
                                                + missing.join(", "));
        }
    }

    // toVariant() delivers a QPointer<QObject>. That type itself passes; for QPointer<Shape> a
    // conversion from the generic form must be registered.
    if ((flags & QMetaType::TrackingPointerToQObject) && metaType != QMetaType::fromType<QPointer<QObject>>()
        && !QMetaType::canConvert(QMetaType::fromType<QPointer<QObject>>(), metaType)) {
        // The serializer will refuse the result; do not leave the object behind under the parent,
        // nor what was read for it without a parent.
        object.reset();
        QJsonCreationRecord::discardSince(created);
        return toVariant(nullptr, flags);
    }
    // A shared pointer owns its object; any other result belongs to the read as a whole until
    // it succeeds, so a later failure deletes it (and takes it away from the parent).
    QObject *const made = object.release();
    if (!(flags & QMetaType::SharedPointerToQObject))
        QJsonCreationRecord::recordObject(made);
    return toVariant(made, flags);
}

// Returns the class behind any of the three pointer kinds, or nullptr, which both callers turn
// into an exception. A plain pointer type carries its meta-object; for the other two it is found
// through the type name.
const QMetaObject *QJsonObjectConverter::getMetaObject(int typeId) const
{
    const QMetaType metaType = metaTypeOf(typeId);
    const auto flags = metaType.flags();
    if (flags & QMetaType::PointerToQObject)
        return metaType.metaObject();

    const QRegularExpression &pattern = (flags & QMetaType::SharedPointerToQObject) ? sharedTypeRegex : trackingTypeRegex;
    const auto match = pattern.match(QString::fromUtf8(getCanonicalTypeName(typeId)));
    if (!match.hasMatch())
        return nullptr;
    // "QSharedPointer<Shape>" gives "Shape*", so the plain pointer type must be known to QMetaType
    // as well.
    const QByteArray pointerName = match.captured(1).toUtf8().trimmed() + '*';
    return QMetaType::fromName(pointerName).metaObject();
}

bool QJsonObjectConverter::polyMetaObject(QObject *object) const
{
    static const char *const dynamicName = "__korvex_polymorphic";
    // The dynamic property speaks for a single object and wins over the class: set to false, it
    // turns off a class marked "true".
    if (object->dynamicPropertyNames().contains(dynamicName))
        return object->property(dynamicName).toBool();

    const QMetaObject *metaObject = object->metaObject();
    // The search runs from the most derived class to its bases, so a subclass inherits the marker
    // and may override it with its own.
    const int index = metaObject->indexOfClassInfo("polymorphic");
    if (index < 0)
        return false;
    const char *marker = metaObject->classInfo(index).value();
    if (qstrcmp(marker, "true") == 0)
        return true;
    if (qstrcmp(marker, "false") != 0)
        qWarning() << "Invalid value for polymorphic classinfo on object type" << metaObject->className() << "ignored";
    return false;
}

// Wraps the object in the generic QObject form of the requested kind, not in the requested type
// itself; null is accepted for all three.
QVariant QJsonObjectConverter::toVariant(QObject *object, QMetaType::TypeFlags flags) const
{
    if (flags & QMetaType::PointerToQObject)
        return QVariant::fromValue(object);
    if (flags & QMetaType::SharedPointerToQObject) {
        // The shared pointer will delete the object. A parent left in place would delete it too.
        if (object)
            object->setParent(nullptr);
        return QVariant::fromValue(QSharedPointer<QObject>(object));
    }
    return QVariant::fromValue(QPointer<QObject>(object));
}
