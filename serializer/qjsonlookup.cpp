// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonlookup_p.h"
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
#include <qjsonpropertykeys_p.h>
#include <qjsonrectconverter.h>
#include <qjsonregularexpressionconverter.h>
#include <qjsonsizeconverter.h>
#include <qjsonstdoptionalconverter.h>
#include <qjsonstdtupleconverter.h>
#include <qjsonstdvariantconverter.h>
#include <qjsonversionnumberconverter.h>

#include <QtCore/qmetatype.h>

#include <algorithm>
#include <array>

using namespace KorvexPrivate;

// ---- process-wide state ----------------------------------------------------------------------

QReadWriteLock QJsonLookup::typedefLock;
QHash<int, QByteArray> QJsonLookup::typedefMapping;
QAtomicInt QJsonLookup::typedefsRegistered;
QAtomicInt QJsonLookup::typeNameGeneration;
QReadWriteLock QJsonLookup::factoryLock;
QList<QSharedPointer<QJsonTypeConverterFactory>> QJsonLookup::addedFactories;
QList<quint32> QJsonLookup::addedFactoryKinds;
QAtomicInt QJsonLookup::factoriesAdded;

#ifdef KORVEX_THREAD_SANITIZER
namespace {
// A contended QReadWriteLock takes its waiting state from a free list that Qt makes on first
// need and then hands between threads with atomics of its own, which ThreadSanitizer does not
// see. Made here, while the library loads and before any thread can use a lock, the list is
// ordered before every thread.
const bool qtLockStatesMade = [] {
    QReadWriteLock lock;
    lock.lockForWrite();
    (void)lock.tryLockForRead(1); // contended: takes a waiting state
    lock.unlock();
    return true;
}();
} // namespace
#endif

namespace {

struct BuiltinFactory
{
    QSharedPointer<QJsonTypeConverterFactory> factory;
    quint32 kinds; // kindMask() of the converter's JSON kinds
};

template <typename... Converters>
std::array<BuiltinFactory, sizeof...(Converters)> makeBuiltinFactories(quint32 (*kindMask)(const QList<QJsonValue::Type> &))
{
    const auto make = [kindMask](QSharedPointer<QJsonTypeConverterFactory> factory) {
        // Makes the factory's sample converter now, so that lookups on any thread only read it.
        factory->priority();
        const quint32 kinds = kindMask(factory->jsonTypes());
        return BuiltinFactory{std::move(factory), kinds};
    };
    return {make(QSharedPointer<QJsonTypeConverterStandardFactory<Converters>>::create())...};
}

} // namespace

/*
    The built-in factories and, for every type id of Qt's core and each JSON kind, whether one of
    them takes it. Made once, by the first lookup of the process, and never changed: lookups
    read it without a lock, and nothing that the caller adds later touches it.
*/
class QJsonLookup::Builtins
{
public:
    Builtins()
        // The built-in converters in lookup order. The list is walked as it stands, never
        // sorted: the first converter that takes a type wins, so the more specific ones come first.
        // The array holds builtinCount factories: a list of another length does not compile.
        : factories(makeBuiltinFactories<QJsonObjectConverter, //  1
                                         QJsonGadgetConverter, //  2
                                         QJsonMapConverter, //  3
                                         QJsonMultiMapConverter, //  4
                                         QJsonListConverter, //  5
                                         QJsonJsonValueConverter, //  6
                                         QJsonJsonObjectConverter, //  7
                                         QJsonJsonArrayConverter, //  8
                                         QJsonPairConverter, //  9
                                         QJsonBytearrayConverter, // 10
                                         QJsonVersionNumberConverter, // 11
                                         QJsonSizeConverter, // 12
                                         QJsonPointConverter, // 13
                                         QJsonLineConverter, // 14
                                         QJsonRectConverter, // 15
                                         QJsonLocaleConverter, // 16
                                         QJsonRegularExpressionConverter, // 17
                                         QJsonStdTupleConverter, // 18
                                         QJsonChronoDurationConverter, // 19
                                         QJsonStdOptionalConverter, // 20
                                         QJsonStdVariantConverter>(&QJsonLookup::kindMask)) // 21
    {
        for (int id = 0; id <= QMetaType::LastCoreType; ++id) {
            // An id Qt does not know keeps the general path, which warns about it as before.
            if (id != QMetaType::UnknownType && !QMetaType::isRegistered(id))
                continue;
            quint32 taken = 0;
            for (const BuiltinFactory &builtin : factories) {
                if (builtin.factory->canConvert(id))
                    taken |= kindBit(QJsonValue::Undefined) | builtin.kinds;
            }
            m_coreAnswers[id] = quint8(known | taken);
        }
    }

    //! True when no built-in converter takes the core type \a typeId for \a kindBit.
    bool noneTakesCoreType(int typeId, quint32 kindBit) const
    {
        const quint8 answer = m_coreAnswers[typeId];
        return (answer & known) && !(answer & kindBit);
    }

    const std::array<BuiltinFactory, builtinCount> factories;

private:
    static constexpr quint8 known = 0x80; // kindBit() uses bits 0 to 6
    quint8 m_coreAnswers[QMetaType::LastCoreType + 1] = {};
};

const QJsonLookup::Builtins &QJsonLookup::builtins()
{
    static const Builtins table;
    return table;
}

quint32 QJsonLookup::kindMask(const QList<QJsonValue::Type> &types)
{
    quint32 mask = 0;
    for (const auto type : types)
        mask |= kindBit(type);
    return mask;
}

void QJsonLookup::addFactory(const QSharedPointer<QJsonTypeConverterFactory> &factory, bool usable)
{
    const quint32 kinds = usable ? kindMask(factory->jsonTypes()) | usableBit : 0;
    WriteLocker locker(&factoryLock);
    addedFactories.append(factory);
    addedFactoryKinds.append(kinds);
    factoriesAdded.storeRelease(1);
}

QByteArray QJsonLookup::typeName(int typeId)
{
    // Every lookup miss asks each name-matching converter for the name, so the common case
    // (no typedef registered, a type of Qt's own) takes no lock and copies nothing.
    if (typedefsRegistered.loadAcquire()) {
        ReadLocker locker(&typedefLock);
        if (const auto it = typedefMapping.constFind(typeId); it != typedefMapping.cend())
            return *it;
    }
    if (typeId == QMetaType::UnknownType)
        return {};
    const char *name = QMetaType(typeId).name();
    if (!name)
        return {};
    // Qt's built-in types keep their names in static storage for the life of the process.
    if (typeId < QMetaType::User)
        return QByteArray::fromRawData(name, qsizetype(qstrlen(name)));
    return QByteArray(name);
}

void QJsonLookup::setTypeName(int typeId, const QByteArray &name)
{
    WriteLocker locker(&typedefLock);
    typedefMapping.insert(typeId, name);
    typedefsRegistered.storeRelease(1);
    typeNameGeneration.fetchAndAddOrdered(1);
}

// ---- one serializer's lookup -----------------------------------------------------------------

namespace {
QBasicAtomicInteger<quint64> lookupSerials = Q_BASIC_ATOMIC_INITIALIZER(0);
}

QJsonLookup::QJsonLookup()
    : serial(lookupSerials.fetchAndAddRelaxed(1) + 1)
{
}

QJsonLookup::~QJsonLookup() = default;

void QJsonLookup::addConverter(const QSharedPointer<QJsonTypeConverter> &converter)
{
    const quint32 kinds = kindMask(converter->jsonTypes());
    WriteLocker locker(&converterLock);
    ownConverters.storeRelaxed(1);
    const int priority = converter->priority();
    const auto position = std::find_if(instanceConverters.cbegin(), instanceConverters.cend(),
                                       [priority](const auto &other) { return other->priority() <= priority; });
    const qsizetype index = position - instanceConverters.cbegin();
    instanceConverters.insert(index, converter);
    instanceConverterKinds.insert(index, kinds);
    serializeConverterCache.clear();
    deserializeConverterCache.clear();
}

bool QJsonLookup::noConverterForCoreType(int typeId, QJsonValue::Type kind) const
{
    // Most values are of Qt's core types, which no built-in converter takes. While nothing of the
    // caller's could take them either, the answer needs no lock.
    return uint(typeId) <= uint(QMetaType::LastCoreType) && !ownConverters.loadRelaxed()
           && !factoriesAdded.loadAcquire() && !typedefsRegistered.loadAcquire()
           && builtins().noneTakesCoreType(typeId, kindBit(kind));
}

const QJsonTypeConverter *QJsonLookup::findConverter(int typeId, QJsonValue::Type kind)
{
    if (noConverterForCoreType(typeId, kind))
        return nullptr;

    // instanceConverters only grows, so what it holds lives as long as this lookup.
    const bool builtinsOnly = !ownConverters.loadRelaxed() && !factoriesAdded.loadAcquire();
    if (!builtinsOnly)
        return walk(typeId, kind, nullptr);

    const bool serializing = kind == QJsonValue::Undefined;
    ThreadAnswers &answers = threadData().answers;
    if (answers.serial != serial) {
        answers.serializing.clear();
        answers.deserializing.clear();
        answers.serial = serial;
    }
    auto &table = serializing ? answers.serializing : answers.deserializing;
    if (const auto it = table.constFind(typeId); it != table.cend()) {
        if (serializing || (it->kinds & kindBit(kind)))
            return it->converter;
    }
    quint32 kinds = 0;
    const QJsonTypeConverter *converter = walk(typeId, kind, &kinds);
    // Only converters the built-in factories made; one of the caller's ends these answers.
    if (converter && (kinds & builtinBit))
        table.insert(typeId, {converter, kinds});
    return converter;
}

const QJsonTypeConverter *QJsonLookup::walk(int typeId, QJsonValue::Type kind, quint32 *foundKinds)
{
    const bool serializing = kind == QJsonValue::Undefined;
    auto &cache = serializing ? serializeConverterCache : deserializeConverterCache;
    const quint32 wanted = kindBit(kind);

    ReadLocker converterLocker(&converterLock);
    if (const auto it = std::as_const(cache).find(typeId); it != cache.cend()) {
        if (serializing || (*it)->jsonTypes().contains(kind)) {
            if (foundKinds) {
                const qsizetype index = instanceConverters.indexOf(*it);
                *foundKinds = index < 0 ? 0 : instanceConverterKinds.at(index);
            }
            return it->data();
        }
    }

    // The built-ins are skipped where this serializer already knows they take nothing; every
    // other converter and factory is asked as always, so a miss stays uncached for them.
    const int missGeneration = generation();
    bool skipBuiltins = false;
    if (knownMissGeneration == missGeneration) {
        const auto known = knownBuiltinMisses.constFind(typeId);
        skipBuiltins = known != knownBuiltinMisses.cend() && (*known & wanted);
    }

    // Deserializing, only converters that accept the JSON kind are asked whether they take the type.
    const auto matches = [&](const auto &candidate, quint32 kinds) {
        if (serializing)
            return candidate.canConvert(typeId);
        return (kinds & wanted) && candidate.canConvert(typeId);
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
            WriteLocker writeLocker(&converterLock);
            cache.insert(typeId, found);
            return found.data();
        }
    }

    bool builtinMatched = false;
    QSharedPointer<QJsonTypeConverter> made;
    quint32 madeKinds = 0;
    if (!skipBuiltins) {
        // Read without factoryLock: the built-ins never change.
        for (const BuiltinFactory &builtin : builtins().factories) {
            if (!matches(*builtin.factory, builtin.kinds))
                continue;
            builtinMatched = true;
            made = builtin.factory->makeConverter();
            if (made) {
                madeKinds = kindMask(made->jsonTypes()) | builtinBit;
                break;
            }
        }
    }
    if (!made && factoriesAdded.loadAcquire()) {
        ReadLocker factoryLocker(&factoryLock);
        for (qsizetype i = 0; i < addedFactories.size(); ++i) {
            const auto &factory = addedFactories.at(i);
            const quint32 kinds = addedFactoryKinds.at(i);
            // A factory that had no sample converter when it was added takes nothing.
            if (!factory || !(kinds & usableBit) || !matches(*factory, kinds))
                continue;
            made = factory->makeConverter();
            if (made) {
                madeKinds = kindMask(made->jsonTypes());
                break;
            }
        }
    }

    if (made) {
        converterLocker.unlock();
        if (foundKinds)
            *foundKinds = madeKinds;
        WriteLocker writeLocker(&converterLock);
        instanceConverters.append(made);
        instanceConverterKinds.append(madeKinds);
        cache.insert(typeId, made);
        return made.data();
    }

    // Remember that the built-ins take nothing here, but only for ids Qt knows (so that its
    // warning about an invalid id repeats) and only if nothing changed their answers meanwhile.
    if (skipBuiltins || builtinMatched || !QMetaType::isRegistered(typeId))
        return nullptr;
    converterLocker.unlock();
    rememberBuiltinMiss(typeId, wanted, missGeneration);
    return nullptr;
}

void QJsonLookup::rememberBuiltinMiss(int typeId, quint32 kind, int missGeneration)
{
    WriteLocker writeLocker(&converterLock);
    if (generation() != missGeneration)
        return;
    if (knownMissGeneration != missGeneration) {
        knownBuiltinMisses.clear();
        knownMissGeneration = missGeneration;
    }
    knownBuiltinMisses[typeId] |= kind;
}

// ---- per thread ------------------------------------------------------------------------------

int TypeArgumentMemo::find(const QRegularExpression *pattern, int typeId)
{
    const int current = QJsonLookup::generation();
    if (m_generation != current) {
        m_answers.clear();
        m_generation = current;
    }
    return m_answers.value({pattern, typeId}, QMetaType::UnknownType);
}

void TypeArgumentMemo::insert(const QRegularExpression *pattern, int typeId, int answer)
{
    // A name that is not registered yet may be later; only answers that name a type stay.
    if (answer != QMetaType::UnknownType)
        m_answers.insert({pattern, typeId}, answer);
}

ThreadData::ThreadData() = default;

ThreadData::~ThreadData() = default;

thread_local ThreadData *KorvexPrivate::currentThreadData = nullptr;

namespace {

// Owns the calling thread's data and deletes it when the thread ends.
struct ThreadDataOwner
{
    ~ThreadDataOwner() { currentThreadData = nullptr; }

    std::unique_ptr<ThreadData> data;
};

} // namespace

ThreadData &KorvexPrivate::makeThreadData()
{
    static thread_local ThreadDataOwner owner;
    owner.data = std::make_unique<ThreadData>();
    currentThreadData = owner.data.get();
    return *currentThreadData;
}
