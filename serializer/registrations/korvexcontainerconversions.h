// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef KORVEXCONTAINERCONVERSIONS_H
#define KORVEXCONTAINERCONVERSIONS_H

#include <korvex_export.h>

#include <QtCore/qhash.h>
#include <QtCore/qlist.h>
#include <QtCore/qmap.h>
#include <QtCore/qmetatype.h>
#include <QtCore/qqueue.h>
#include <QtCore/qset.h>
#include <QtCore/qstack.h>
#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>

#include <type_traits>
#include <utility>

/*
    The machinery behind the QJsonSerializer::register*Converters() templates and the library's
    own registrations. Everything in this namespace is internal: use the QJsonSerializer
    templates, which are the interface.
*/
namespace KorvexPrivate {

template <typename C>
using SequenceAddOperation = void (*)(C &, const typename C::value_type &);
template <typename C>
using SequenceReserveOperation = void (*)(C &, qsizetype);
template <typename C>
using MapInsertOperation = void (*)(C &, const QString &, const typename C::mapped_type &);

enum class FailedElement {
    SequenceElement,
    MapValue,
};

//! Writes the warning for an element that did not convert into \a containerType.
KORVEX_EXPORT void warnElementConversionFailed(QMetaType containerType, int elementType, FailedElement element);

// The number that Qt 5's QVariant::type() gave: the type id for Qt's own types, one shared
// value for every user type.
inline int legacyTypeNumber(const QVariant &value)
{
    const int typeId = value.userType();
    return typeId >= QMetaType::User ? int(QMetaType::User) : typeId;
}

// Made only for a conversion that Qt accepted from us. The function registered with Qt is code
// of the binary that registered it, so it must be withdrawn when that binary unloads.
class ConversionRecord
{
    Q_DISABLE_COPY_MOVE(ConversionRecord)

public:
    ConversionRecord(QMetaType from, QMetaType to)
        : from(from)
        , to(to)
    {
    }
    ~ConversionRecord() { QMetaType::unregisterConverterFunction(from, to); }

private:
    const QMetaType from;
    const QMetaType to;
};

// ---- conversion bodies ------------------------------------------------------------------------

template <typename C>
C variantListToSequence(const QVariantList &list, SequenceAddOperation<C> add, SequenceReserveOperation<C> reserve)
{
    using T = typename C::value_type;
    const QMetaType elementType = QMetaType::fromType<T>();
    C container;
    if (reserve)
        reserve(container, list.size());
    for (const QVariant &element : list) {
        QVariant copy = element;
        const int sourceType = copy.userType();
        if (copy.convert(elementType)) {
            add(container, *static_cast<const T *>(copy.constData()));
        } else {
            warnElementConversionFailed(QMetaType::fromType<C>(), sourceType, FailedElement::SequenceElement);
            add(container, T{});
        }
    }
    return container;
}

template <typename C>
QVariantList sequenceToVariantList(const C &container)
{
    const QMetaType elementType = QMetaType::fromType<typename C::value_type>();
    QVariantList list;
    list.reserve(container.size());
    for (const auto &element : container)
        list.append(QVariant(elementType, &element));
    return list;
}

template <typename C>
C variantMapToMap(const QVariantMap &map, MapInsertOperation<C> insert)
{
    using T = typename C::mapped_type;
    const QMetaType valueType = QMetaType::fromType<T>();
    C container;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QVariant copy = it.value();
        const int sourceType = legacyTypeNumber(copy);
        if (copy.convert(valueType)) {
            insert(container, it.key(), *static_cast<const T *>(copy.constData()));
        } else {
            warnElementConversionFailed(QMetaType::fromType<C>(), sourceType, FailedElement::MapValue);
            insert(container, it.key(), T{});
        }
    }
    return container;
}

template <typename C>
QVariantMap mapToVariantMap(const C &container)
{
    const QMetaType valueType = QMetaType::fromType<typename C::mapped_type>();
    QVariantMap map;
    // Replaces on repeated keys; the hint makes keys that arrive in order cheap to add.
    for (auto it = container.cbegin(); it != container.cend(); ++it)
        map.insert(map.cend(), it.key(), QVariant(valueType, &it.value()));
    return map;
}

// ---- multi-map entries ----------------------------------------------------------------------------
// A QVariantMap keeps one value per key and Qt offers no generic walk over a multi-map, so the
// multi-map converter reaches every entry through this table, filled where a multi-map kind's
// conversions are registered.

using MultiMapEntries = QList<std::pair<QString, QVariant>>;

struct MultiMapAccess
{
    //! Appends every entry of \a multiMap in its iteration order; false if it holds another type.
    bool (*listEntries)(const QVariant &multiMap, MultiMapEntries &entries) = nullptr;
    //! A multi-map whose iteration visits \a entries in their order.
    QVariant (*fromEntries)(const MultiMapEntries &entries) = nullptr;

    bool isValid() const { return listEntries && fromEntries; }
};

//! Records \a access for \a typeId unless an entry exists; answers whether it was recorded.
KORVEX_EXPORT bool addMultiMapAccess(int typeId, const MultiMapAccess &access);
//! Removes the entry of \a typeId if it still is \a access.
KORVEX_EXPORT void removeMultiMapAccess(int typeId, const MultiMapAccess &access);
//! The entry of \a typeId; an invalid one when there is none.
KORVEX_EXPORT MultiMapAccess findMultiMapAccess(int typeId);

template <typename C>
struct IsMultiMap : std::false_type
{
};
template <typename T>
struct IsMultiMap<QMultiMap<QString, T>> : std::true_type
{
};
template <typename T>
struct IsMultiMap<QMultiHash<QString, T>> : std::true_type
{
};

template <typename C>
bool listMultiMapEntries(const QVariant &multiMap, MultiMapEntries &entries)
{
    if (multiMap.metaType() != QMetaType::fromType<C>())
        return false;
    const C &container = *static_cast<const C *>(multiMap.constData());
    const QMetaType valueType = QMetaType::fromType<typename C::mapped_type>();
    entries.reserve(entries.size() + container.size());
    for (auto it = container.cbegin(); it != container.cend(); ++it)
        entries.append({it.key(), QVariant(valueType, &it.value())});
    return true;
}

template <typename C>
QVariant multiMapFromEntries(const MultiMapEntries &entries)
{
    using T = typename C::mapped_type;
    const QMetaType valueType = QMetaType::fromType<T>();
    QList<T> values;
    values.reserve(entries.size());
    for (const auto &entry : entries) {
        QVariant copy = entry.second;
        const int sourceType = legacyTypeNumber(copy);
        if (copy.convert(valueType)) {
            values.append(*static_cast<const T *>(copy.constData()));
        } else {
            warnElementConversionFailed(QMetaType::fromType<C>(), sourceType, FailedElement::MapValue);
            values.append(T{});
        }
    }
    // Both kinds put a new value in front of the key's older ones, so inserting backwards keeps
    // the order in which the entries came.
    C container;
    for (qsizetype i = entries.size() - 1; i >= 0; --i)
        container.insert(entries.at(i).first, values.at(i));
    return QVariant::fromValue(container);
}

// Takes a multi-map kind's entry out of the table when the binary that made it unloads.
class MultiMapAccessRecord
{
    Q_DISABLE_COPY_MOVE(MultiMapAccessRecord)

public:
    MultiMapAccessRecord(int typeId, const MultiMapAccess &access)
        : typeId(typeId)
        , access(access)
    {
    }
    ~MultiMapAccessRecord() { removeMultiMapAccess(typeId, access); }

private:
    const int typeId;
    const MultiMapAccess access;
};

template <typename C>
void registerMultiMapAccess()
{
    const int typeId = QMetaType::fromType<C>().id();
    const MultiMapAccess access{&listMultiMapEntries<C>, &multiMapFromEntries<C>};
    if (addMultiMapAccess(typeId, access)) {
        static const MultiMapAccessRecord record(typeId, access);
        Q_UNUSED(record)
    }
}

// ---- pair registrations -------------------------------------------------------------------------

template <typename C>
bool registerSequenceConverterPair(SequenceAddOperation<C> add, SequenceReserveOperation<C> reserve)
{
    const QMetaType listType = QMetaType::fromType<QVariantList>();
    const QMetaType containerType = QMetaType::fromType<C>();

    const bool fromList = QMetaType::registerConverterFunction(
        [add, reserve](const void *from, void *to) {
            *static_cast<C *>(to) = variantListToSequence<C>(*static_cast<const QVariantList *>(from), add, reserve);
            return true;
        },
        listType, containerType);
    if (fromList) {
        static const ConversionRecord record(listType, containerType);
        Q_UNUSED(record)
    }

    const bool toList = QMetaType::registerConverterFunction(
        [](const void *from, void *to) {
            *static_cast<QVariantList *>(to) = sequenceToVariantList<C>(*static_cast<const C *>(from));
            return true;
        },
        containerType, listType);
    if (toList) {
        static const ConversionRecord record(containerType, listType);
        Q_UNUSED(record)
    }

    return fromList && toList;
}

template <typename C>
bool registerMapConverterPair(MapInsertOperation<C> insert)
{
    const QMetaType mapType = QMetaType::fromType<QVariantMap>();
    const QMetaType containerType = QMetaType::fromType<C>();

    const bool toMap = QMetaType::registerConverterFunction(
        [](const void *from, void *to) {
            *static_cast<QVariantMap *>(to) = mapToVariantMap<C>(*static_cast<const C *>(from));
            return true;
        },
        containerType, mapType);
    if (toMap) {
        static const ConversionRecord record(containerType, mapType);
        Q_UNUSED(record)
    }

    const bool fromMap = QMetaType::registerConverterFunction(
        [insert](const void *from, void *to) {
            *static_cast<C *>(to) = variantMapToMap<C>(*static_cast<const QVariantMap *>(from), insert);
            return true;
        },
        mapType, containerType);
    if (fromMap) {
        static const ConversionRecord record(mapType, containerType);
        Q_UNUSED(record)
    }

    if constexpr (IsMultiMap<C>::value)
        registerMultiMapAccess<C>();

    return toMap && fromMap;
}

// ---- container kinds --------------------------------------------------------------------------
// The operations held by the conversions: the containers' own members. Stacks and queues are
// filled through the list they derive from.

template <typename C>
void appendToList(C &container, const typename C::value_type &value)
{
    static_cast<QList<typename C::value_type> &>(container).append(value);
}

template <typename C>
void reserveList(C &container, qsizetype size)
{
    static_cast<QList<typename C::value_type> &>(container).reserve(size);
}

template <typename C>
void insertIntoSet(C &container, const typename C::value_type &value)
{
    container.insert(value);
}

template <typename C>
void reserveSet(C &container, qsizetype size)
{
    container.reserve(size);
}

template <typename C>
void insertIntoMap(C &container, const QString &key, const typename C::mapped_type &value)
{
    container.insert(key, value);
}

template <typename T>
bool registerListKind()
{
    return registerSequenceConverterPair<QList<T>>(&appendToList<QList<T>>, &reserveList<QList<T>>);
}

template <typename T>
bool registerStackKind()
{
    return registerSequenceConverterPair<QStack<T>>(&appendToList<QStack<T>>, &reserveList<QStack<T>>);
}

template <typename T>
bool registerQueueKind()
{
    return registerSequenceConverterPair<QQueue<T>>(&appendToList<QQueue<T>>, &reserveList<QQueue<T>>);
}

template <typename T>
bool registerSetKind()
{
    return registerSequenceConverterPair<QSet<T>>(&insertIntoSet<QSet<T>>, &reserveSet<QSet<T>>);
}

template <typename T>
bool registerMultiMapKind()
{
    return registerMapConverterPair<QMultiMap<QString, T>>(&insertIntoMap<QMultiMap<QString, T>>);
}

template <typename T>
bool registerMapKind()
{
    return registerMapConverterPair<QMap<QString, T>>(&insertIntoMap<QMap<QString, T>>);
}

template <typename T>
bool registerMultiHashKind()
{
    return registerMapConverterPair<QMultiHash<QString, T>>(&insertIntoMap<QMultiHash<QString, T>>);
}

template <typename T>
bool registerHashKind()
{
    return registerMapConverterPair<QHash<QString, T>>(&insertIntoMap<QHash<QString, T>>);
}

// The converters find a container's element type by its name, which Qt knows only once the
// type is registered.
template <typename T>
void registerElementType()
{
    qRegisterMetaType<T>();
}

// ---- what the QJsonSerializer templates register --------------------------------------------------

template <typename T>
bool registerListConversions()
{
    registerElementType<T>();
    const bool list = registerListKind<T>();
    const bool stack = registerStackKind<T>();
    const bool queue = registerQueueKind<T>();
    return list && stack && queue;
}

template <typename T>
bool registerSetConversions()
{
    registerElementType<T>();
    return registerSetKind<T>();
}

template <typename T>
bool registerMapConversions()
{
    registerElementType<T>();
    const bool multiMap = registerMultiMapKind<T>();
    const bool map = registerMapKind<T>();
    const bool multiHash = registerMultiHashKind<T>();
    const bool hash = registerHashKind<T>();
    return multiMap && map && multiHash && hash;
}

} // namespace KorvexPrivate

#endif // KORVEXCONTAINERCONVERSIONS_H
