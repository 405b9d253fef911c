// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONLOOKUP_P_H
#define QJSONLOOKUP_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Korvex API. It exists for the convenience of the
// library's own sources, is not installed and may change without notice.
//

#include "qjsonexceptioncontext_p.h"

#include <QtCore/qatomic.h>
#include <QtCore/qhash.h>
#include <QtCore/qjsonvalue.h>
#include <QtCore/qlist.h>
#include <QtCore/qreadwritelock.h>
#include <QtCore/qsharedpointer.h>

#include <memory>
#include <unordered_map>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#    define KORVEX_THREAD_SANITIZER
#elif defined(__has_feature)
#    if __has_feature(thread_sanitizer)
#        define KORVEX_THREAD_SANITIZER
#    endif
#endif
#ifdef KORVEX_THREAD_SANITIZER
#    include <sanitizer/tsan_interface.h>
#endif

class QJsonCreationRecord;
class QJsonTypeConverter;
class QJsonTypeConverterFactory;
class QRegularExpression;
struct QMetaObject;

namespace QJsonPropertyKeys {
class PropertyTable;
}

namespace KorvexPrivate {

// QReadLocker and QWriteLocker as ThreadSanitizer sees them: Qt's lock code is not instrumented,
// so without telling it, every access guarded by these locks would look like a race.
template <bool Shared>
class Locker
{
public:
    explicit Locker(QReadWriteLock *lock)
        : m_lock(lock)
    {
#ifdef KORVEX_THREAD_SANITIZER
        __tsan_mutex_pre_lock(m_lock, flags);
#endif
        if (Shared)
            m_lock->lockForRead();
        else
            m_lock->lockForWrite();
#ifdef KORVEX_THREAD_SANITIZER
        __tsan_mutex_post_lock(m_lock, flags, 0);
#endif
    }
    ~Locker() { unlock(); }
    Q_DISABLE_COPY_MOVE(Locker)

    void unlock()
    {
        if (!m_lock)
            return;
#ifdef KORVEX_THREAD_SANITIZER
        __tsan_mutex_pre_unlock(m_lock, flags);
#endif
        m_lock->unlock();
#ifdef KORVEX_THREAD_SANITIZER
        __tsan_mutex_post_unlock(m_lock, flags);
#endif
        m_lock = nullptr;
    }

private:
#ifdef KORVEX_THREAD_SANITIZER
    static constexpr unsigned flags = Shared ? __tsan_mutex_read_lock : 0;
#endif
    QReadWriteLock *m_lock;
};

using ReadLocker = Locker<true>;
using WriteLocker = Locker<false>;

// One thread's copy of the cache answers of the serializer it used last, for serializers that
// only hold converters made by the built-in factories: those take the same types in every
// copy and never change, so a copy answers as the shared cache does, without its lock or
// reference counts.
struct ThreadAnswers
{
    struct Entry
    {
        const QJsonTypeConverter *converter;
        quint32 kinds;
    };

    quint64 serial = 0; // the serializer's lookup these answers are of
    QHash<int, Entry> serializing;
    QHash<int, Entry> deserializing;
};

// One thread's non-zero answers of the converters' type-argument rule, by pattern and type
// id, kept while the type names they come from stay as they are.
class TypeArgumentMemo
{
public:
    //! The remembered answer; 0 when there is none.
    int find(const QRegularExpression *pattern, int typeId);
    void insert(const QRegularExpression *pattern, int typeId, int answer);

private:
    int m_generation = -1;
    QHash<std::pair<const QRegularExpression *, int>, int> m_answers;
};

// Everything the library keeps per thread. Created by the first use on a thread, destroyed
// when the thread ends.
struct ThreadData
{
    ThreadData();
    ~ThreadData();
    Q_DISABLE_COPY_MOVE(ThreadData)

    ThreadTrace trace;
    QJsonCreationRecord *creationRecord = nullptr; // the innermost open one; not owned
    ThreadAnswers answers;
    TypeArgumentMemo typeArguments;
    // Told apart by the meta-object's static data as well: another class may come to live at
    // the same address once a library is unloaded.
    std::unordered_map<const QMetaObject *, std::unique_ptr<QJsonPropertyKeys::PropertyTable>> propertyTables;
};

// The calling thread's data, once it was made; read on every value, so it is asked for first.
extern thread_local ThreadData *currentThreadData;
ThreadData &makeThreadData();

inline ThreadData &threadData()
{
    if (Q_LIKELY(currentThreadData))
        return *currentThreadData;
    return makeThreadData();
}

} // namespace KorvexPrivate

/*
    Which converter a serializer uses for a type, and all that makes finding it cheap: the
    built-in factories, the caller's factories, the type-name mapping, and one serializer's own
    converters with its caches.

    A converter's answers (canConvert(), jsonTypes()) are taken to be fixed. Those of the
    built-in converters depend on nothing but the type's canonical name and meta-type flags;
    generation() advances whenever a name may change, and what is remembered about built-in
    answers is kept only as long as it stands.
*/
class QJsonLookup
{
public:
    static constexpr qsizetype builtinCount = 21;

    QJsonLookup();
    ~QJsonLookup();
    Q_DISABLE_COPY_MOVE(QJsonLookup)

    /*!
        The converter for writing (\a kind Undefined) or for reading a JSON value of \a kind
        into \a typeId; null when none takes it. The converter lives as long as this lookup.
    */
    const QJsonTypeConverter *findConverter(int typeId, QJsonValue::Type kind);
    //! Places \a converter before the first one of no higher priority: among equals, the newest
    //! comes first, and priority 0 or more goes before every converter that factories made.
    void addConverter(const QSharedPointer<QJsonTypeConverter> &converter);

    //! Appends \a factory to the caller's factories; \a usable: it had a sample converter.
    static void addFactory(const QSharedPointer<QJsonTypeConverterFactory> &factory, bool usable);

    //! The mapped canonical name of \a typeId, else its meta-type's own name.
    static QByteArray typeName(int typeId);
    static void setTypeName(int typeId, const QByteArray &name);

    //! Advanced by everything that may change what a built-in converter answers for a type.
    static int generation() { return typeNameGeneration.loadAcquire(); }

private:
    class Builtins;
    static const Builtins &builtins();

    static quint32 kindBit(QJsonValue::Type type) { return 1u << (type == QJsonValue::Undefined ? 6 : int(type)); }
    static quint32 kindMask(const QList<QJsonValue::Type> &types);
    static constexpr quint32 usableBit = 1u << 31;
    static constexpr quint32 builtinBit = 1u << 30;

    bool noConverterForCoreType(int typeId, QJsonValue::Type kind) const;
    const QJsonTypeConverter *walk(int typeId, QJsonValue::Type kind, quint32 *foundKinds);
    void rememberBuiltinMiss(int typeId, quint32 kind, int missGeneration);

    // The caller's factories, after the built-ins. A lookup that needs two locks takes a
    // serializer's converterLock before factoryLock; writers take one lock only.
    static QReadWriteLock factoryLock;
    static QList<QSharedPointer<QJsonTypeConverterFactory>> addedFactories;
    // The JSON kinds of each, as kindMask() bits, index for index; with usableBit when the
    // factory had a sample converter when it was added.
    static QList<quint32> addedFactoryKinds;
    static QAtomicInt factoriesAdded;

    static QReadWriteLock typedefLock;
    static QHash<int, QByteArray> typedefMapping;
    static QAtomicInt typedefsRegistered; // set once the first name is in typedefMapping
    static QAtomicInt typeNameGeneration;

    QReadWriteLock converterLock; // guards everything below but serial and ownConverters
    QList<QSharedPointer<QJsonTypeConverter>> instanceConverters;
    // The JSON kinds of each converter, index for index, with builtinBit for converters made by
    // a built-in factory.
    QList<quint32> instanceConverterKinds;
    QHash<int, QSharedPointer<QJsonTypeConverter>> serializeConverterCache;
    QHash<int, QSharedPointer<QJsonTypeConverter>> deserializeConverterCache;
    // Per type id, the kindBit()s for which no built-in converter takes the type, valid while
    // knownMissGeneration equals generation(). Only the built-ins' misses are remembered: the
    // caller's converters and factories are asked on every lookup.
    QHash<int, quint32> knownBuiltinMisses;
    int knownMissGeneration = 0;

    QAtomicInt ownConverters; // set once addConverter() was called
    // Tells lookups apart for per-thread answers, also one built where another one died.
    const quint64 serial;
};

#endif // QJSONLOOKUP_P_H
