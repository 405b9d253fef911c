// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONSERIALIZER_P_H
#define QJSONSERIALIZER_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Korvex API. It exists for the convenience of the
// library's own sources, is not installed and may change without notice.
//

#include "qjsonserializer.h"

#include <QtCore/qhash.h>
#include <QtCore/qreadwritelock.h>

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

} // namespace KorvexPrivate

class KORVEX_EXPORT QJsonSerializerPrivate
{
public:
    QJsonSerializerPrivate();
    ~QJsonSerializerPrivate();

    // Process-wide registries. A lookup that needs two locks takes a serializer's
    // converterLock before factoryLock; writers take one lock only.
    static QReadWriteLock typedefLock;
    static QHash<int, QByteArray> typedefMapping;
    static QAtomicInt typedefsRegistered; // set once the first typedef is in typedefMapping
    // Advanced by everything that may change what a built-in converter answers for a type.
    static QAtomicInt builtinGeneration;
    static QReadWriteLock factoryLock;
    static QList<QSharedPointer<QJsonTypeConverterFactory>> typeConverterFactories;
    // The JSON kinds of each factory, as kindMask() bits, index for index with the list; with
    // usableBit when the factory had a sample converter when it was added.
    static QList<quint32> typeConverterFactoryKinds;
    static QAtomicInt factoriesAdded; // set once a factory beyond the built-ins is in the list
    static constexpr qsizetype builtinFactoryCount = 21;

    bool allowDefaultNull = false;
    bool keepObjectName = false;
    bool enumAsString = false;
    bool validateBase64 = true;
    bool useBcp47Locale = true;
    QJsonSerializer::ValidationFlags validationFlags = QJsonSerializer::StandardValidation;
    QJsonSerializer::Polymorphing polymorphing = QJsonSerializer::Enabled;
    QJsonSerializer::MultiMapMode multiMapMode = QJsonSerializer::MultiMapMode::Map;
    bool ignoreStoredAttribute = false;

    QReadWriteLock converterLock;
    QList<QSharedPointer<QJsonTypeConverter>> instanceConverters;
    QHash<int, QSharedPointer<QJsonTypeConverter>> serializeConverterCache;
    QHash<int, QSharedPointer<QJsonTypeConverter>> deserializeConverterCache;
    // The JSON kinds of each converter, index for index with instanceConverters, with builtinBit
    // for converters made by a built-in factory. A converter's jsonTypes() is taken to be fixed,
    // so a lookup miss need not ask every converter again.
    QList<quint32> instanceConverterKinds;
    QAtomicInt ownConverters; // set once addJsonTypeConverter() was called
    // Per type id, the kindBit()s for which no built-in converter takes the type, valid while
    // knownMissGeneration equals builtinGeneration. Guarded by converterLock.
    QHash<int, quint32> knownBuiltinMisses;
    int knownMissGeneration = 0;

    //! The converter for writing (\a valueType Undefined) or for reading a JSON value of \a valueType.
    QSharedPointer<QJsonTypeConverter> findConverter(int propertyType,
                                                     QJsonValue::Type valueType = QJsonValue::Undefined);
    //! As findConverter(), for the serializer's own use: the converter lives as long as the
    //! serializer, so no reference is taken, and repeated answers need no lock.
    const QJsonTypeConverter *converterFor(int propertyType, QJsonValue::Type valueType);

    // Tells serializers apart for per-thread answers, also one built where another one died.
    const quint64 serial;

    static QByteArray getTypeName(int propertyTypeId);

    static quint32 kindBit(QJsonValue::Type type)
    {
        return 1u << (type == QJsonValue::Undefined ? 6 : int(type));
    }
    static quint32 kindMask(const QList<QJsonValue::Type> &types);
    static constexpr quint32 usableBit = 1u << 31;
    static constexpr quint32 builtinBit = 1u << 30;

private:
    bool noConverterForCoreType(int propertyType, QJsonValue::Type valueType) const;
    QSharedPointer<QJsonTypeConverter> walkConverters(int propertyType, QJsonValue::Type valueType,
                                                      quint32 *foundKinds = nullptr);
};

#endif // QJSONSERIALIZER_P_H
