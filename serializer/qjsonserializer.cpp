// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonserializer.h"
#include "qjsonserializer_p.h"
#include "qjsoncreationrecord_p.h"
#include "qjsonexceptioncontext.h"
#include "qjsonexceptioncontext_p.h"
#include "qjsonnumbers_p.h"
#include "qjsontypeconverterstandardfactory.h"

#include <qjsonbytearrayconverter.h>
#include <qjsonchronodurationconverter.h>
#include <qjsongadgetconverter.h>
#include <qjsonjsonarrayconverter.h>
#include <qjsonjsonobjectconverter.h>
#include <qjsonjsonvalueconverter.h>
#include <qjsonlineconverter.h>
#include <qjsonlistconverter.h>
#include <qjsonlocaleconverter.h>
#include <qjsonmapconverter.h>
#include <qjsonmultimapconverter.h>
#include <qjsonobjectconverter.h>
#include <qjsonpairconverter.h>
#include <qjsonpointconverter.h>
#include <qjsonrectconverter.h>
#include <qjsonregularexpressionconverter.h>
#include <qjsonsizeconverter.h>
#include <qjsonstdoptionalconverter.h>
#include <qjsonstdtupleconverter.h>
#include <qjsonstdvariantconverter.h>
#include <qjsonversionnumberconverter.h>

#include <QtCore/qbuffer.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>

#include <algorithm>
#include <cmath>
#include <limits>

// ---- process-wide registries -------------------------------------------------------------
// Defined in this order on purpose: static initialisation follows it.

QReadWriteLock QJsonSerializerPrivate::typedefLock;
QHash<int, QByteArray> QJsonSerializerPrivate::typedefMapping;
QReadWriteLock QJsonSerializerPrivate::factoryLock;
QAtomicInt QJsonSerializerPrivate::typedefsRegistered;
QAtomicInt QJsonSerializerPrivate::builtinGeneration;
QAtomicInt QJsonSerializerPrivate::factoriesAdded;

namespace {

template <typename TConverter>
QSharedPointer<QJsonTypeConverterFactory> builtinFactory()
{
    auto factory = QSharedPointer<QJsonTypeConverterStandardFactory<TConverter>>::create();
    // Makes the factory's sample converter now, so that lookups on any thread only read it.
    factory->priority();
    return factory;
}

// The built-in converters in lookup order. The list is walked as it stands, never sorted:
// the first converter that takes a type wins, so the more specific ones come first.
QList<QSharedPointer<QJsonTypeConverterFactory>> builtinFactories()
{
    return {
        builtinFactory<QJsonObjectConverter>(), //  1
        builtinFactory<QJsonGadgetConverter>(), //  2
        builtinFactory<QJsonMapConverter>(), //  3
        builtinFactory<QJsonMultiMapConverter>(), //  4
        builtinFactory<QJsonListConverter>(), //  5
        builtinFactory<QJsonJsonValueConverter>(), //  6
        builtinFactory<QJsonJsonObjectConverter>(), //  7
        builtinFactory<QJsonJsonArrayConverter>(), //  8
        builtinFactory<QJsonPairConverter>(), //  9
        builtinFactory<QJsonBytearrayConverter>(), // 10
        builtinFactory<QJsonVersionNumberConverter>(), // 11
        builtinFactory<QJsonSizeConverter>(), // 12
        builtinFactory<QJsonPointConverter>(), // 13
        builtinFactory<QJsonLineConverter>(), // 14
        builtinFactory<QJsonRectConverter>(), // 15
        builtinFactory<QJsonLocaleConverter>(), // 16
        builtinFactory<QJsonRegularExpressionConverter>(), // 17
        builtinFactory<QJsonStdTupleConverter>(), // 18
        builtinFactory<QJsonChronoDurationConverter>(), // 19
        builtinFactory<QJsonStdOptionalConverter>(), // 20
        builtinFactory<QJsonStdVariantConverter>(), // 21
    };
}

} // namespace

QList<QSharedPointer<QJsonTypeConverterFactory>> QJsonSerializerPrivate::typeConverterFactories = builtinFactories();

QList<quint32> QJsonSerializerPrivate::typeConverterFactoryKinds = [] {
    QList<quint32> kinds;
    kinds.reserve(typeConverterFactories.size());
    for (const auto &factory : std::as_const(typeConverterFactories))
        kinds.append(kindMask(factory->jsonTypes()) | usableBit);
    return kinds;
}();

// ---- QJsonSerializerPrivate ----------------------------------------------------------------

namespace {
QBasicAtomicInteger<quint64> serializerSerials = Q_BASIC_ATOMIC_INITIALIZER(0);
}

QJsonSerializerPrivate::QJsonSerializerPrivate()
    : serial(serializerSerials.fetchAndAddRelaxed(1) + 1)
{
}

QJsonSerializerPrivate::~QJsonSerializerPrivate() = default;

namespace {

// For every type id of Qt's core and each JSON kind, whether a built-in converter takes it.
// Built once from the built-in factories' own answers.
class CoreTypeAnswers
{
public:
    CoreTypeAnswers()
    {
        const auto &factories = QJsonSerializerPrivate::typeConverterFactories;
        const auto &kinds = QJsonSerializerPrivate::typeConverterFactoryKinds;
        for (int id = 0; id <= QMetaType::LastCoreType; ++id) {
            // An id Qt does not know keeps the general path, which warns about it as before.
            if (id != QMetaType::UnknownType && !QMetaType::isRegistered(id))
                continue;
            quint32 taken = 0;
            for (qsizetype i = 0; i < QJsonSerializerPrivate::builtinFactoryCount; ++i) {
                if (!factories.at(i)->canConvert(id))
                    continue;
                taken |= QJsonSerializerPrivate::kindBit(QJsonValue::Undefined) | (kinds.at(i) & ~QJsonSerializerPrivate::usableBit);
            }
            m_answers[id] = quint8(known | taken);
        }
    }

    //! True when no built-in converter takes \a typeId for \a kindBit.
    bool noneTakes(int typeId, quint32 kindBit) const
    {
        const quint8 answer = m_answers[typeId];
        return (answer & known) && !(answer & kindBit);
    }

private:
    static constexpr quint8 known = 0x80; // kindBit() uses bits 0 to 6
    quint8 m_answers[QMetaType::LastCoreType + 1] = {};
};

const CoreTypeAnswers &coreTypeAnswers()
{
    static const CoreTypeAnswers answers;
    return answers;
}

} // namespace

bool QJsonSerializerPrivate::noConverterForCoreType(int propertyType, QJsonValue::Type valueType) const
{
    // Most values are of Qt's core types, which no built-in converter takes. While nothing of the
    // caller's could take them either, the answer needs no lock.
    return uint(propertyType) <= uint(QMetaType::LastCoreType) && !ownConverters.loadRelaxed()
           && !factoriesAdded.loadAcquire() && !typedefsRegistered.loadAcquire()
           && coreTypeAnswers().noneTakes(propertyType, kindBit(valueType));
}

QSharedPointer<QJsonTypeConverter> QJsonSerializerPrivate::findConverter(int propertyType, QJsonValue::Type valueType)
{
    if (noConverterForCoreType(propertyType, valueType))
        return {};
    return walkConverters(propertyType, valueType);
}

namespace {

// One thread's copy of a serializer's cache answers, for serializers that only hold converters
// made by the built-in factories: those take the same types in every copy and never change,
// so a copy answers as the shared cache does, without its lock or reference counts.
struct ThreadAnswers
{
    struct Entry
    {
        const QJsonTypeConverter *converter;
        quint32 kinds;
    };

    quint64 serial = 0;
    QHash<int, Entry> serializing;
    QHash<int, Entry> deserializing;

    static ThreadAnswers &forSerializer(quint64 serial)
    {
        static thread_local ThreadAnswers answers;
        if (answers.serial != serial) {
            answers.serializing.clear();
            answers.deserializing.clear();
            answers.serial = serial;
        }
        return answers;
    }
};

} // namespace

const QJsonTypeConverter *QJsonSerializerPrivate::converterFor(int propertyType, QJsonValue::Type valueType)
{
    if (noConverterForCoreType(propertyType, valueType))
        return nullptr;

    const bool builtinsOnly = !ownConverters.loadRelaxed() && !factoriesAdded.loadAcquire();
    if (!builtinsOnly)
        return walkConverters(propertyType, valueType).data(); // instanceConverters keeps it alive

    const bool serializing = valueType == QJsonValue::Undefined;
    auto &answers = ThreadAnswers::forSerializer(serial);
    auto &table = serializing ? answers.serializing : answers.deserializing;
    if (const auto it = table.constFind(propertyType); it != table.cend()) {
        if (serializing || (it->kinds & kindBit(valueType)))
            return it->converter;
    }
    quint32 kinds = 0;
    const QJsonTypeConverter *converter = walkConverters(propertyType, valueType, &kinds).data();
    // Only converters the built-in factories made; one of the caller's ends these answers.
    if (converter && (kinds & builtinBit))
        table.insert(propertyType, {converter, kinds});
    return converter;
}

QSharedPointer<QJsonTypeConverter> QJsonSerializerPrivate::walkConverters(int propertyType, QJsonValue::Type valueType,
                                                                          quint32 *foundKinds)
{
    const bool serializing = valueType == QJsonValue::Undefined;
    auto &cache = serializing ? serializeConverterCache : deserializeConverterCache;
    const quint32 wanted = kindBit(valueType);

    KorvexPrivate::ReadLocker converterLocker(&converterLock);
    if (const auto it = std::as_const(cache).find(propertyType); it != cache.cend()) {
        if (serializing || (*it)->jsonTypes().contains(valueType)) {
            if (foundKinds) {
                const qsizetype index = instanceConverters.indexOf(*it);
                *foundKinds = index < 0 ? 0 : instanceConverterKinds.at(index);
            }
            return *it;
        }
    }

    // The built-ins are skipped where this serializer already knows they take nothing; every
    // other converter and factory is asked as always, so a miss stays uncached for them.
    const int generation = builtinGeneration.loadAcquire();
    bool skipBuiltins = false;
    if (knownMissGeneration == generation) {
        const auto known = knownBuiltinMisses.constFind(propertyType);
        skipBuiltins = known != knownBuiltinMisses.cend() && (*known & wanted);
    }

    // Deserializing, only converters that accept the JSON kind are asked whether they take the type.
    const auto matches = [&](const auto &candidate, quint32 kinds) {
        if (serializing)
            return candidate.canConvert(propertyType);
        return (kinds & wanted) && candidate.canConvert(propertyType);
    };

    for (qsizetype i = 0; i < instanceConverters.size(); ++i) {
        const auto &converter = instanceConverters.at(i);
        const quint32 kinds = instanceConverterKinds.at(i);
        if (skipBuiltins && (kinds & builtinBit))
            continue;
        if (converter && matches(*converter, kinds)) {
            QSharedPointer<QJsonTypeConverter> found = converter;
            if (foundKinds)
                *foundKinds = kinds;
            converterLocker.unlock();
            KorvexPrivate::WriteLocker writeLocker(&converterLock);
            cache.insert(propertyType, found);
            return found;
        }
    }

    // Without factories of the caller's, nothing beyond the built-ins is there to walk.
    if (skipBuiltins && !factoriesAdded.loadAcquire())
        return {};

    bool builtinMatched = false;
    {
        KorvexPrivate::ReadLocker factoryLocker(&factoryLock);
        for (qsizetype i = skipBuiltins ? builtinFactoryCount : 0; i < typeConverterFactories.size(); ++i) {
            const auto &factory = typeConverterFactories.at(i);
            const quint32 kinds = typeConverterFactoryKinds.at(i);
            // A factory that had no sample converter when it was added takes nothing.
            if (!factory || !(kinds & usableBit) || !matches(*factory, kinds))
                continue;
            if (i < builtinFactoryCount)
                builtinMatched = true;
            auto converter = factory->makeConverter();
            if (!converter)
                continue;
            factoryLocker.unlock();
            converterLocker.unlock();
            const quint32 madeKinds = kindMask(converter->jsonTypes()) | (i < builtinFactoryCount ? builtinBit : 0);
            if (foundKinds)
                *foundKinds = madeKinds;
            KorvexPrivate::WriteLocker writeLocker(&converterLock);
            instanceConverters.append(converter);
            instanceConverterKinds.append(madeKinds);
            cache.insert(propertyType, converter);
            return converter;
        }
    }

    // Remember that the built-ins take nothing here, but only for ids Qt knows (so that its
    // warning about an invalid id repeats) and only if nothing changed their answers meanwhile.
    if (skipBuiltins || builtinMatched || !QMetaType::isRegistered(propertyType))
        return {};
    converterLocker.unlock();
    KorvexPrivate::WriteLocker writeLocker(&converterLock);
    if (builtinGeneration.loadAcquire() != generation)
        return {};
    if (knownMissGeneration != generation) {
        knownBuiltinMisses.clear();
        knownMissGeneration = generation;
    }
    knownBuiltinMisses[propertyType] |= wanted;
    return {};
}

quint32 QJsonSerializerPrivate::kindMask(const QList<QJsonValue::Type> &types)
{
    quint32 mask = 0;
    for (const auto type : types)
        mask |= kindBit(type);
    return mask;
}

QByteArray QJsonSerializerPrivate::getTypeName(int propertyTypeId)
{
    // Every lookup miss asks each name-matching converter for the name, so the common case
    // (no typedef registered, a type of Qt's own) takes no lock and copies nothing.
    if (typedefsRegistered.loadAcquire()) {
        KorvexPrivate::ReadLocker locker(&typedefLock);
        if (const auto it = typedefMapping.constFind(propertyTypeId); it != typedefMapping.cend())
            return *it;
    }
    if (propertyTypeId == QMetaType::UnknownType)
        return {};
    const char *name = QMetaType(propertyTypeId).name();
    if (!name)
        return {};
    // Qt's built-in types keep their names in static storage for the life of the process.
    if (propertyTypeId < QMetaType::User)
        return QByteArray::fromRawData(name, qsizetype(qstrlen(name)));
    return QByteArray(name);
}

// ---- QJsonSerializer: converters and settings ---------------------------------------------

QJsonSerializer::QJsonSerializer(QObject *parent)
    : QObject(parent)
    , d(new QJsonSerializerPrivate)
{
}

QJsonSerializer::~QJsonSerializer() = default;

void QJsonSerializer::addJsonTypeConverter(const QSharedPointer<QJsonTypeConverter> &converter)
{
    Q_ASSERT_X(converter, "QJsonSerializer::addJsonTypeConverter", "converter must not be null");
    if (!converter)
        return;

    const quint32 kinds = QJsonSerializerPrivate::kindMask(converter->jsonTypes());
    KorvexPrivate::WriteLocker locker(&d->converterLock);
    d->ownConverters.storeRelaxed(1);
    const int priority = converter->priority();
    const auto position = std::find_if(d->instanceConverters.cbegin(), d->instanceConverters.cend(),
                                       [priority](const auto &other) { return other->priority() <= priority; });
    const qsizetype index = position - d->instanceConverters.cbegin();
    d->instanceConverters.insert(index, converter);
    d->instanceConverterKinds.insert(index, kinds);
    d->serializeConverterCache.clear();
    d->deserializeConverterCache.clear();
}

void QJsonSerializer::addJsonTypeConverter(QJsonTypeConverter *converter)
{
    addJsonTypeConverter(QSharedPointer<QJsonTypeConverter>(converter));
}

void QJsonSerializer::addJsonTypeConverterFactory(const QSharedPointer<QJsonTypeConverterFactory> &factory)
{
    Q_ASSERT_X(factory, "QJsonSerializer::addJsonTypeConverterFactory", "factory must not be null");
    if (!factory)
        return;

    // Everything a lookup asks of the factory is settled here, once: lookups hold the factory
    // lock only shared and must not make the factory's sample converter.
    factory->priority();
    const bool usable = factory->hasSample();
    const quint32 kinds = usable ? QJsonSerializerPrivate::kindMask(factory->jsonTypes()) | QJsonSerializerPrivate::usableBit : 0;
    KorvexPrivate::WriteLocker locker(&QJsonSerializerPrivate::factoryLock);
    QJsonSerializerPrivate::typeConverterFactories.append(factory);
    QJsonSerializerPrivate::typeConverterFactoryKinds.append(kinds);
    QJsonSerializerPrivate::factoriesAdded.storeRelease(1);
}

void QJsonSerializer::registerInverseTypedefImpl(int typeId, const char *normalizedTypeName)
{
    KorvexPrivate::WriteLocker locker(&QJsonSerializerPrivate::typedefLock);
    QJsonSerializerPrivate::typedefMapping.insert(typeId, QByteArray(normalizedTypeName));
    QJsonSerializerPrivate::typedefsRegistered.storeRelease(1);
    QJsonSerializerPrivate::builtinGeneration.fetchAndAddOrdered(1);
}

template <typename T, typename Signal>
void QJsonSerializer::updateSetting(T &field, T value, Signal changed)
{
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
    writeToDevice(serializeVariant(data.userType(), data), device, format);
}

// ---- the converters' view of the serializer -----------------------------------------------

QVariant QJsonSerializer::getProperty(const char *name) const
{
    // Converters ask for a setting on every call; answer the nine without a meta-object search.
    // A subclass may declare properties of its own, so it takes the general path.
    if (metaObject() == &staticMetaObject && name) {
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

inline int levelsLeft()
{
    return KorvexPrivate::maxNestingDepth - KorvexPrivate::threadTrace().size();
}

} // namespace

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
        const double number = value.toDouble();
        return std::trunc(number) == number;
    }
    return true;
}

} // namespace

QJsonValue QJsonSerializer::serializeVariant(int propertyType, const QVariant &value) const
{
    if (const auto converter = d->converterFor(propertyType, QJsonValue::Undefined))
        return converter->serialize(propertyType, value, this);
    return serializeValue(propertyType, value);
}

QJsonValue QJsonSerializer::serializeValue(int propertyType, const QVariant &value) const
{
    if (!value.isValid())
        return QJsonValue::Null;
    if (value.userType() == QMetaType::QJsonValue)
        return value.toJsonValue();
    if (!nestsWithin(value, levelsLeft()))
        throw QJsonSerializationException(tooDeepMessage());

    QJsonValue json = QJsonValue::fromVariant(value);
    if (!json.isNull())
        return json;

    auto kind = defaultJsonKind(propertyType);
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
    const QJsonTypeConverter *converter = d->converterFor(propertyType, value.type());
    QVariant result = converter ? converter->deserialize(propertyType, value, parent, this)
                                : deserializeValue(propertyType, value);

    // Qt converts nothing to QVariant itself, and a QVariant target takes any value as it is.
    if (propertyType == QMetaType::UnknownType || propertyType == QMetaType::QVariant)
        return result;

    // A JSON number into an arithmetic type: built as the target, refused when it does not fit.
    if (auto number = KorvexPrivate::numberAsType(propertyType, result))
        return *std::move(number);

    const bool nullIntoString = propertyType == QMetaType::QString && value.isNull();
    if (!nullIntoString && result.userType() == propertyType)
        return result;

    const QMetaType targetType(propertyType);
    const QMetaType resultType = result.metaType();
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
    if (d->validationFlags.testFlag(StrictBasicTypes) && !passesStrictValidation(propertyType, value)) {
        throw QJsonDeserializationException(QByteArray("Failed to deserialze JSON-value to type ")
                                            + QMetaType(propertyType).name()
                                            + "because the given JSON-value failed strict validation");
    }

    switch (propertyType) {
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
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
        const int result = metaEnum.isFlag() ? metaEnum.keysToValue(key.constData(), &ok)
                                             : metaEnum.keyToValue(key.constData(), &ok);
        if (ok)
            return result;
        if (metaEnum.isFlag() && key.isEmpty())
            return 0;
        throw QJsonDeserializationException("Invalid value for enum type found: " + key);
    }

    const double number = value.toDouble();
    if (std::trunc(number) != number)
        throw QJsonDeserializationException("Invalid value (double) for enum type found: " + QByteArray::number(number, 'g', 6));
    // toInt() reads a number beyond int as 0, which may well be a valid key: refuse it instead.
    if (value.isDouble() && (number < double(std::numeric_limits<int>::min()) || number > double(std::numeric_limits<int>::max())))
        throw QJsonDeserializationException("Invalid integer value. Not a valid enum element: " + QByteArray::number(number, 'f', 0));
    const int intValue = value.toInt();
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
    const auto document = QJsonDocument::fromJson(device->readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        throw QJsonDeserializationException("Failed to read file as JSON with error: " + error.errorString().toUtf8());
    if (document.isArray())
        return document.array();
    return document.object();
}
