// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonserializer.h"
#include "qjsonserializer_p.h"
#include "qjsoncreationrecord_p.h"
#include "qjsonexceptioncontext.h"
#include "qjsonexceptioncontext_p.h"
#include "qjsonnumbers_p.h"

#include <QtCore/qbuffer.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>

#include <algorithm>
#include <cmath>
#include <limits>

// ---- QJsonSerializerPrivate ----------------------------------------------------------------

QJsonSerializerPrivate::QJsonSerializerPrivate() = default;

QJsonSerializerPrivate::~QJsonSerializerPrivate() = default;

// ---- QJsonSerializer: converters and settings ---------------------------------------------

QJsonSerializer::QJsonSerializer(QObject *parent)
    : QObject(parent)
    , d(new QJsonSerializerPrivate)
{
}

QJsonSerializer::~QJsonSerializer() = default;

// Adds the converter to this serializer's own lookup, where other serializers do not see it;
// addJsonTypeConverterFactory() below, by contrast, fills a list that all of them share.
void QJsonSerializer::addJsonTypeConverter(const QSharedPointer<QJsonTypeConverter> &converter)
{
    Q_ASSERT_X(converter, "QJsonSerializer::addJsonTypeConverter", "converter must not be null");
    if (!converter)
        return;
    d->lookup.addConverter(converter);
}

// Takes ownership: the converter gets a new shared pointer with a reference count of its own. A
// pointer that another QSharedPointer or owner already holds must not come in here, or it would be
// deleted twice; pass the QSharedPointer to the overload above instead.
void QJsonSerializer::addJsonTypeConverter(QJsonTypeConverter *converter)
{
    addJsonTypeConverter(QSharedPointer<QJsonTypeConverter>(converter));
}

// Registers for the whole process: the lookup's factory list is static, so the factory serves
// existing serializers as well as later ones. A null factory asserts in debug builds and is
// ignored in release builds.
void QJsonSerializer::addJsonTypeConverterFactory(const QSharedPointer<QJsonTypeConverterFactory> &factory)
{
    Q_ASSERT_X(factory, "QJsonSerializer::addJsonTypeConverterFactory", "factory must not be null");
    if (!factory)
        return;

    // Everything a lookup asks of the factory is settled here, once: lookups hold the factory
    // lock only shared and must not make the factory's sample converter.
    factory->priority();
    // The result of priority() is dropped, as the call is made for its effect only. hasSample() is
    // asked after it, so the two calls must keep this order.
    QJsonLookup::addFactory(factory, factory->hasSample());
}

// The name applies to every serializer, as the mapping is static in QJsonLookup.
void QJsonSerializer::registerInverseTypedefImpl(int typeId, const char *normalizedTypeName)
{
    QJsonLookup::setTypeName(typeId, QByteArray(normalizedTypeName));
}

template <typename T, typename Signal>
void QJsonSerializer::updateSetting(T &field, T value, Signal changed)
{
    // An unchanged value emits no signal, which also ends the loop when two settings are bound to
    // each other. A new one is stored before the signal goes out, so a slot that calls the getter
    // already reads it.
    if (field == value)
        return;
    field = value;
    Q_EMIT(this->*changed)(field);
}

bool QJsonSerializer::allowDefaultNull() const
{
    return d->allowDefaultNull;
}

bool QJsonSerializer::keepObjectName() const
{
    return d->keepObjectName;
}

bool QJsonSerializer::enumAsString() const
{
    return d->enumAsString;
}

bool QJsonSerializer::validateBase64() const
{
    return d->validateBase64;
}

bool QJsonSerializer::useBcp47Locale() const
{
    return d->useBcp47Locale;
}

QJsonSerializer::ValidationFlags QJsonSerializer::validationFlags() const
{
    return d->validationFlags;
}

QJsonSerializer::Polymorphing QJsonSerializer::polymorphing() const
{
    return d->polymorphing;
}

QJsonSerializer::MultiMapMode QJsonSerializer::multiMapMode() const
{
    return d->multiMapMode;
}

bool QJsonSerializer::ignoresStoredAttribute() const
{
    return d->ignoreStoredAttribute;
}

void QJsonSerializer::setAllowDefaultNull(bool allowDefaultNull)
{
    updateSetting(d->allowDefaultNull, allowDefaultNull, &QJsonSerializer::allowDefaultNullChanged);
}

void QJsonSerializer::setKeepObjectName(bool keepObjectName)
{
    updateSetting(d->keepObjectName, keepObjectName, &QJsonSerializer::keepObjectNameChanged);
}

void QJsonSerializer::setEnumAsString(bool enumAsString)
{
    updateSetting(d->enumAsString, enumAsString, &QJsonSerializer::enumAsStringChanged);
}

void QJsonSerializer::setValidateBase64(bool validateBase64)
{
    updateSetting(d->validateBase64, validateBase64, &QJsonSerializer::validateBase64Changed);
}

void QJsonSerializer::setUseBcp47Locale(bool useBcp47Locale)
{
    updateSetting(d->useBcp47Locale, useBcp47Locale, &QJsonSerializer::useBcp47LocaleChanged);
}

void QJsonSerializer::setValidationFlags(ValidationFlags validationFlags)
{
    updateSetting(d->validationFlags, validationFlags, &QJsonSerializer::validationFlagsChanged);
}

void QJsonSerializer::setPolymorphing(Polymorphing polymorphing)
{
    updateSetting(d->polymorphing, polymorphing, &QJsonSerializer::polymorphingChanged);
}

void QJsonSerializer::setMultiMapMode(MultiMapMode multiMapMode)
{
    updateSetting(d->multiMapMode, multiMapMode, &QJsonSerializer::multiMapModeChanged);
}

void QJsonSerializer::setIgnoreStoredAttribute(bool ignoreStoredAttribute)
{
    updateSetting(d->ignoreStoredAttribute, ignoreStoredAttribute, &QJsonSerializer::ignoreStoredAttributeChanged);
}

// ---- entry points -------------------------------------------------------------------------

QJsonValue QJsonSerializer::serialize(const QVariant &data) const
{
    return serializeImpl(data);
}

// Reads a value that is already parsed. The creation record is a local of the entry point, so it
// is open before deserializeVariant() sets its first mark and stays open until the whole read is
// over, by return or by exception.
QVariant QJsonSerializer::deserialize(const QJsonValue &json, int metaTypeId, QObject *parent) const
{
    QJsonCreationRecord record;
    return deserializeVariant(metaTypeId, json, parent);
}

QByteArray QJsonSerializer::serializeTo(const QVariant &data) const
{
    return serializeToImpl(data, QJsonDocument::Compact);
}

QByteArray QJsonSerializer::serializeTo(const QVariant &data, QJsonDocument::JsonFormat format) const
{
    return serializeToImpl(data, format);
}

void QJsonSerializer::serializeTo(QIODevice *device, const QVariant &data) const
{
    serializeToImpl(device, data, QJsonDocument::Compact);
}

void QJsonSerializer::serializeTo(QIODevice *device, const QVariant &data, QJsonDocument::JsonFormat format) const
{
    serializeToImpl(device, data, format);
}

// Takes the same path as the device overload. Parsing is finished before any conversion starts, so
// malformed text throws without a converter having been asked.
QVariant QJsonSerializer::deserializeFrom(const QByteArray &data, int metaTypeId, QObject *parent) const
{
    QJsonCreationRecord record;
    QBuffer buffer;
    buffer.setData(data); // shares the bytes, no copy
    buffer.open(QIODevice::ReadOnly);
    return deserializeVariant(metaTypeId, readFromDevice(&buffer), parent);
}

QVariant QJsonSerializer::deserializeFrom(QIODevice *device, int metaTypeId, QObject *parent) const
{
    QJsonCreationRecord record;
    return deserializeVariant(metaTypeId, readFromDevice(device), parent);
}

QJsonValue QJsonSerializer::serializeImpl(const QVariant &data) const
{
    return serializeVariant(data.userType(), data);
}

// Only an object or array makes a document: serializeTo(QVariant(5)) throws from writeToDevice(),
// although serialize() accepts the same value.
QByteArray QJsonSerializer::serializeToImpl(const QVariant &data, QJsonDocument::JsonFormat format) const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writeToDevice(serializeVariant(data.userType(), data), &buffer, format);
    buffer.close();
    return buffer.data();
}

void QJsonSerializer::serializeToImpl(QIODevice *device, const QVariant &data, QJsonDocument::JsonFormat format) const
{
    // The conversion runs to its end before writeToDevice() is entered, so a value that fails to
    // convert leaves the device untouched rather than with half a document.
    writeToDevice(serializeVariant(data.userType(), data), device, format);
}

// ---- the converters' view of the serializer -----------------------------------------------

QVariant QJsonSerializer::getProperty(const char *name) const
{
    // Converters ask for a setting on every call; answer the nine without a meta-object search.
    // A subclass may declare properties of its own, so it takes the general path.
    if (metaObject() == &staticMetaObject && name) {
        // Flag and enum settings go through QVariant::fromValue() to keep their own types in the
        // variant. A declared property that is missing from this chain is still found by
        // property() below, only more slowly.
        if (!qstrcmp(name, "validationFlags"))
            return QVariant::fromValue(d->validationFlags);
        if (!qstrcmp(name, "ignoreStoredAttribute"))
            return d->ignoreStoredAttribute;
        if (!qstrcmp(name, "polymorphing"))
            return QVariant::fromValue(d->polymorphing);
        if (!qstrcmp(name, "keepObjectName"))
            return d->keepObjectName;
        if (!qstrcmp(name, "validateBase64"))
            return d->validateBase64;
        if (!qstrcmp(name, "useBcp47Locale"))
            return d->useBcp47Locale;
        if (!qstrcmp(name, "multiMapMode"))
            return QVariant::fromValue(d->multiMapMode);
        if (!qstrcmp(name, "allowDefaultNull"))
            return d->allowDefaultNull;
        if (!qstrcmp(name, "enumAsString"))
            return d->enumAsString;
    }
    return property(name);
}

namespace {

QByteArray tooDeepMessage()
{
    return KorvexPrivate::nestingLimitMessage();
}

// Checked with the frame of the new level open, so that the trace shows where the limit was hit.
inline void checkSerializeDepth(const KorvexPrivate::ThreadTrace &trace)
{
    // Exactly maxNestingDepth frames pass and the next one throws. Converters and
    // serializeSubtype() call each other recursively, so without a limit deeply nested data would
    // exhaust the stack.
    if (Q_UNLIKELY(trace.size() > KorvexPrivate::maxNestingDepth))
        throw QJsonSerializationException(tooDeepMessage());
}

inline void checkDeserializeDepth(const KorvexPrivate::ThreadTrace &trace)
{
    if (Q_UNLIKELY(trace.size() > KorvexPrivate::maxNestingDepth))
        throw QJsonDeserializationException(tooDeepMessage());
}

// Whether the members of \a value, and theirs, open at most \a levels more levels, counted as
// trace frames would count them. Qt converts such values between JSON and QVariant by recursion
// of its own, without trace frames.
bool nestsWithin(const QJsonValue &value, int levels)
{
    const auto within = [levels](const QJsonValue &member) {
        return !(member.isArray() || member.isObject()) || nestsWithin(member, levels - 1);
    };
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        // A container costs a level only when it has members. With levels 1, [1] and [[]] fit but
        // [[1]] does not: its inner array is checked with levels 0 and is not empty. The stop at 0
        // also bounds the recursion of this check itself.
        return array.isEmpty() || (levels > 0 && std::all_of(array.begin(), array.end(), within));
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        return object.isEmpty() || (levels > 0 && std::all_of(object.begin(), object.end(), within));
    }
    return true;
}

bool isVariantContainer(int typeId)
{
    return typeId == QMetaType::QVariantList || typeId == QMetaType::QVariantMap || typeId == QMetaType::QVariantHash;
}

// Counts as the JSON version does: a list holding one empty map fits in one level. Values of other
// types pass without a look inside.
bool nestsWithin(const QVariant &value, int levels)
{
    const auto within = [levels](const QVariant &member) {
        return !isVariantContainer(member.userType()) || nestsWithin(member, levels - 1);
    };
    const auto check = [&](const auto &container) {
        return container.isEmpty() || (levels > 0 && std::all_of(container.cbegin(), container.cend(), within));
    };
    switch (value.userType()) {
    case QMetaType::QVariantList:
        return check(*static_cast<const QVariantList *>(value.constData()));
    case QMetaType::QVariantMap:
        return check(*static_cast<const QVariantMap *>(value.constData()));
    case QMetaType::QVariantHash:
        return check(*static_cast<const QVariantHash *>(value.constData()));
    default:
        return true;
    }
}

// At the limit this is 0, and then only plain values and empty containers pass nestsWithin().
inline int levelsLeft()
{
    return KorvexPrivate::maxNestingDepth - KorvexPrivate::threadTrace().size();
}

} // namespace

// Writes a nested value on behalf of a converter. The frame opens before the depth check, so that
// the check counts it, and closes when the method is left, also by an exception. The declared
// propertyType picks the converter, not the type the variant holds.
QJsonValue QJsonSerializer::serializeSubtype(int propertyType, const QVariant &value, const QByteArray &traceHint) const
{
    QJsonExceptionContext context(propertyType, traceHint);
    checkSerializeDepth(KorvexPrivate::threadTrace());
    return serializeVariant(propertyType, value);
}

QJsonValue QJsonSerializer::serializeSubtype(QMetaProperty property, const QVariant &value) const
{
    QJsonExceptionContext context(property);
    checkSerializeDepth(KorvexPrivate::threadTrace());
    // An enum property is written by its QMetaEnum and does not reach the converter lookup, so a
    // converter registered for the enum's type is not asked here.
    if (property.isEnumType())
        return serializeEnum(property.enumerator(), value);
    return serializeVariant(property.userType(), value);
}

QVariant QJsonSerializer::deserializeSubtype(int propertyType, const QJsonValue &value, QObject *parent,
                                             const QByteArray &traceHint) const
{
    QJsonExceptionContext context(propertyType, traceHint);
    checkDeserializeDepth(KorvexPrivate::threadTrace());
    return deserializeVariant(propertyType, value, parent);
}

QVariant QJsonSerializer::deserializeSubtype(QMetaProperty property, const QJsonValue &value, QObject *parent) const
{
    QJsonExceptionContext context(property);
    checkDeserializeDepth(KorvexPrivate::threadTrace());
    if (property.isEnumType())
        return deserializeEnum(property.enumerator(), value);
    const int propertyType = property.userType();
    // Refused here because deserializeVariant() takes UnknownType as having no target and would
    // return the raw result unconverted.
    if (propertyType == QMetaType::UnknownType) {
        throw QJsonDeserializationException(QByteArray("Failed to deside type of property ") + property.typeName()
                                            + ". Check PROPERTY define.");
    }
    return deserializeVariant(propertyType, value, parent);
}

// ---- conversion ---------------------------------------------------------------------------

namespace {

// What the fallback writes for types that Qt turns into JSON null.
QJsonValue::Type defaultJsonKind(int typeId)
{
    // Undefined means that the type has no empty form here, which serializeValue() turns into an
    // error. An invalid QDate, which Qt gives as null, is written as an empty string instead.
    switch (typeId) {
    case QMetaType::Nullptr:
        return QJsonValue::Null;
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QUrl:
        return QJsonValue::String;
    default:
        return QJsonValue::Undefined;
    }
}

QJsonValue emptyJsonValue(QJsonValue::Type kind)
{
    switch (kind) {
    case QJsonValue::Bool:
        return false;
    case QJsonValue::Double:
        return 0.0;
    case QJsonValue::String:
        return QString();
    case QJsonValue::Array:
        return QJsonArray();
    case QJsonValue::Object:
        return QJsonObject();
    default:
        return QJsonValue::Null;
    }
}

// The JSON kind a basic type must arrive as under StrictBasicTypes; Undefined means unchecked.
QJsonValue::Type strictJsonKind(int typeId)
{
    switch (typeId) {
    case QMetaType::Bool:
        return QJsonValue::Bool;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::SChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return QJsonValue::Double;
    case QMetaType::QChar:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QUrl:
    case QMetaType::QUuid:
    case QMetaType::Char:
    case QMetaType::QFont:
    case QMetaType::QColor:
        return QJsonValue::String;
    case QMetaType::Nullptr:
        return QJsonValue::Null;
    default:
        return QJsonValue::Undefined;
    }
}

// Derived from strictJsonKind(): every type listed there as a number counts as an integer unless
// it is double or float. A floating-point type added to that list must be excluded here too, or
// its fractions would be refused.
bool isStrictInteger(int typeId)
{
    return strictJsonKind(typeId) == QJsonValue::Double && typeId != QMetaType::Double && typeId != QMetaType::Float;
}

bool passesStrictValidation(int typeId, const QJsonValue &value)
{
    const auto required = strictJsonKind(typeId);
    if (required == QJsonValue::Undefined)
        return true;
    if (value.type() != required)
        return false;
    if (isStrictInteger(typeId)) {
        // JSON has a single number kind, so the fraction decides: 3.0 passes for int, 3.5 does
        // not. The range is not looked at here; numberAsType() checks it later in
        // deserializeVariant().
        const double number = value.toDouble();
        return std::trunc(number) == number;
    }
    return true;
}

} // namespace

QJsonValue QJsonSerializer::serializeVariant(int propertyType, const QVariant &value) const
{
    if (const auto converter = d->findConverter(propertyType, QJsonValue::Undefined))
        return converter->serialize(propertyType, value, this);
    return serializeValue(propertyType, value);
}

QJsonValue QJsonSerializer::serializeValue(int propertyType, const QVariant &value) const
{
    if (!value.isValid())
        return QJsonValue::Null;
    if (value.userType() == QMetaType::QJsonValue)
        return value.toJsonValue();
    // Must come before fromVariant(), whose recursion would otherwise go as deep as the data does.
    if (!nestsWithin(value, levelsLeft()))
        throw QJsonSerializationException(tooDeepMessage());

    QJsonValue json = QJsonValue::fromVariant(value);
    if (!json.isNull())
        return json;

    auto kind = defaultJsonKind(propertyType);
    // The declared type goes first, the held one second: an invalid QDate in a QVariant property
    // gives Undefined for QVariant, then String for QDate, and ends up as an empty string.
    if (kind == QJsonValue::Undefined)
        kind = defaultJsonKind(value.userType());
    if (kind == QJsonValue::Undefined) {
        throw QJsonSerializationException(QByteArray("Failed to convert type ") + value.metaType().name()
                                          + " to a JSON representation");
    }
    return emptyJsonValue(kind);
}

QJsonValue QJsonSerializer::serializeEnum(const QMetaEnum &metaEnum, const QVariant &value) const
{
    const int intValue = value.toInt();
    if (!d->enumAsString)
        return intValue;
    const char *keys = nullptr;
    QByteArray flagKeys;
    // valueToKeys() joins the set keys with '|' and returns them by value, so flagKeys is declared
    // outside the branch: keys points into it until the QString is built. valueToKey() returns
    // null for a value without a key, which is written as an empty string.
    if (metaEnum.isFlag()) {
        flagKeys = metaEnum.valueToKeys(intValue);
        keys = flagKeys.constData();
    } else {
        keys = metaEnum.valueToKey(intValue);
    }
    return QString::fromUtf8(keys ? keys : "");
}

QVariant QJsonSerializer::deserializeVariant(int propertyType, const QJsonValue &value, QObject *parent) const
{
    // A failure below deletes what this value's read created so far, before the exception
    // leaves; a caller that catches it and carries on (the variant converter) finds nothing.
    const QJsonCreationRecord::Mark created;
    // The JSON kind is part of the lookup, so a type may have one converter for strings and
    // another for objects. The steps below bring the result to the target type, whether a
    // converter or the fallback made it.
    const QJsonTypeConverter *converter = d->findConverter(propertyType, value.type());
    QVariant result = converter ? converter->deserialize(propertyType, value, parent, this)
                                : deserializeValue(propertyType, value);

    // Qt converts nothing to QVariant itself, and a QVariant target takes any value as it is.
    if (propertyType == QMetaType::UnknownType || propertyType == QMetaType::QVariant)
        return result;

    // A JSON number into an arithmetic type: built as the target, refused when it does not fit.
    if (auto number = KorvexPrivate::numberAsType(propertyType, result))
        return *std::move(number);

    // Null into QString is kept out of both shortcuts below, which could otherwise pass it off as
    // a string. It succeeds only through allowDefaultNull and throws when that is off.
    const bool nullIntoString = propertyType == QMetaType::QString && value.isNull();
    if (!nullIntoString && result.userType() == propertyType)
        return result;

    const QMetaType targetType(propertyType);
    // Taken before convert(), which changes the variant's type even when it fails; the error
    // message needs the original one.
    const QMetaType resultType = result.metaType();
    // A fraction read into an int gets its value here: numberAsType() only checks the range of 3.5
    // and returns nothing, and convert() then rounds it to 4.
    if (!nullIntoString && result.canConvert(targetType) && result.convert(targetType))
        return result;

    if (d->allowDefaultNull && value.isNull())
        return QVariant(targetType);

    throw QJsonDeserializationException(QByteArray("Failed to convert deserialized variant of type ")
                                        + (resultType.isValid() ? resultType.name() : "<unknown>")
                                        + " to property type " + targetType.name()
                                        + ". Make shure to register converters with the QJsonSerializer::register* methods");
}

QVariant QJsonSerializer::deserializeValue(int propertyType, const QJsonValue &value) const
{
    // Strict validation belongs to this fallback; deserializeVariant() does not send a value here
    // when a converter takes it.
    if (d->validationFlags.testFlag(StrictBasicTypes) && !passesStrictValidation(propertyType, value)) {
        throw QJsonDeserializationException(QByteArray("Failed to deserialze JSON-value to type ")
                                            + QMetaType(propertyType).name()
                                            + "because the given JSON-value failed strict validation");
    }

    switch (propertyType) {
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        // serializeValue() writes an invalid date or time as an empty string, and this reads it
        // back as one. Left to convert() in deserializeVariant(), the empty text would fail to
        // parse and throw.
        if (value.toString().isEmpty())
            return QVariant(QMetaType(propertyType));
        break;
    default:
        break;
    }
    if ((value.isArray() || value.isObject()) && !nestsWithin(value, levelsLeft()))
        throw QJsonDeserializationException(tooDeepMessage());
    return value.toVariant();
}

QVariant QJsonSerializer::deserializeEnum(const QMetaEnum &metaEnum, const QJsonValue &value) const
{
    if (value.isString()) {
        const QByteArray key = value.toString().toUtf8();
        bool ok = false;
        // ok decides and not the number, because the key lookup answers -1 on failure, which may
        // also be a real enum value.
        const int result = metaEnum.isFlag() ? metaEnum.keysToValue(key.constData(), &ok)
                                             : metaEnum.keyToValue(key.constData(), &ok);
        if (ok)
            return result;
        // Counterpart of serializeEnum(): a flag value of 0 without a key of its own is written as
        // an empty string and must be readable again.
        if (metaEnum.isFlag() && key.isEmpty())
            return 0;
        throw QJsonDeserializationException("Invalid value for enum type found: " + key);
    }

    const double number = value.toDouble();
    // Without this check, toInt() would turn 2.5 into 0, which may be a valid key.
    if (std::trunc(number) != number)
        throw QJsonDeserializationException("Invalid value (double) for enum type found: " + QByteArray::number(number, 'g', 6));
    // toInt() reads a number beyond int as 0, which may well be a valid key: refuse it instead.
    if (value.isDouble() && (number < double(std::numeric_limits<int>::min()) || number > double(std::numeric_limits<int>::max())))
        throw QJsonDeserializationException("Invalid integer value. Not a valid enum element: " + QByteArray::number(number, 'f', 0));
    const int intValue = value.toInt();
    // A plain enum takes only numbers that have a key. Flags are exempt because a combination need
    // not have one: with keys for 1 and 4, the value 5 has no single key and is still valid.
    if (!metaEnum.isFlag() && !metaEnum.valueToKey(intValue))
        throw QJsonDeserializationException("Invalid integer value. Not a valid enum element: " + QByteArray::number(intValue));
    return intValue;
}

// ---- text and devices ---------------------------------------------------------------------

void QJsonSerializer::writeToDevice(const QJsonValue &data, QIODevice *device, QJsonDocument::JsonFormat format) const
{
    if (data.isObject())
        device->write(QJsonDocument(data.toObject()).toJson(format));
    else if (data.isArray())
        device->write(QJsonDocument(data.toArray()).toJson(format));
    else
        throw QJsonSerializationException("Only objects or arrays can be written to a device!");
}

QJsonValue QJsonSerializer::readFromDevice(QIODevice *device) const
{
    QJsonParseError error;
    // Reads all that is left in the device from its current position. Empty input is a parse
    // error, not an empty object.
    const auto document = QJsonDocument::fromJson(device->readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        throw QJsonDeserializationException("Failed to read file as JSON with error: " + error.errorString().toUtf8());
    // A document that parsed without error is either an array or an object, so the second return
    // needs no test.
    if (document.isArray())
        return document.array();
    return document.object();
}
