// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "korvexcontainerconversions.h"

#include <QtCore/qdebug.h>
#include <QtCore/qreadwritelock.h>

void KorvexPrivate::warnElementConversionFailed(QMetaType containerType, int elementType, FailedElement element)
{
    // QMetaType(id) itself warns about an id that names no type, and the legacy number that the
    // map conversions note for user types is such an id.
    const char *elementName = nullptr;
    if (elementType != QMetaType::UnknownType && elementType != QMetaType::User)
        elementName = QMetaType(elementType).name();
    const char *containerName = containerType.name();

    QMessageLogger().warning() << "Conversion to" << (containerName ? containerName : "")
                               << (element == FailedElement::SequenceElement
                                           ? "failed, could not convert element of type"
                                           : "failed, could not convert element value of type")
                               << (elementName ? elementName : "");
}

namespace {

struct MultiMapAccessTable
{
    QReadWriteLock lock;
    QHash<int, KorvexPrivate::MultiMapAccess> entries;
};

// Function-local: the library's own registrations may fill it from the start-up hook, before
// the library's other statics exist.
MultiMapAccessTable &multiMapAccessTable()
{
    static MultiMapAccessTable table;
    return table;
}

bool isSameAccess(const KorvexPrivate::MultiMapAccess &a, const KorvexPrivate::MultiMapAccess &b)
{
    return a.listEntries == b.listEntries && a.fromEntries == b.fromEntries;
}

} // namespace

bool KorvexPrivate::addMultiMapAccess(int typeId, const MultiMapAccess &access)
{
    if (typeId == QMetaType::UnknownType || !access.isValid())
        return false;
    auto &table = multiMapAccessTable();
    QWriteLocker locker(&table.lock);
    if (table.entries.contains(typeId))
        return false;
    table.entries.insert(typeId, access);
    return true;
}

void KorvexPrivate::removeMultiMapAccess(int typeId, const MultiMapAccess &access)
{
    auto &table = multiMapAccessTable();
    QWriteLocker locker(&table.lock);
    const auto it = table.entries.find(typeId);
    if (it != table.entries.end() && isSameAccess(*it, access))
        table.entries.erase(it);
}

KorvexPrivate::MultiMapAccess KorvexPrivate::findMultiMapAccess(int typeId)
{
    auto &table = multiMapAccessTable();
    QReadLocker locker(&table.lock);
    return table.entries.value(typeId);
}
