// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsoncreationrecord_p.h"
#include "qjsonlookup_p.h"

// Lists the objects a read creates, so that a failure can delete them. Open records form a
// per-thread stack linked through m_previous, and the static functions act on the innermost one,
// or have no effect without one. Marks and positions are list lengths to which rollbackTo() trims.
// Records must close in reverse order of opening.
QJsonCreationRecord *&QJsonCreationRecord::current()
{
    return KorvexPrivate::threadData().creationRecord;
}

QJsonCreationRecord::QJsonCreationRecord()
    : m_previous(current())
{
    current() = this;
}

QJsonCreationRecord::~QJsonCreationRecord()
{
    current() = m_previous;
}

void QJsonCreationRecord::recordObject(QObject *object)
{
    if (QJsonCreationRecord *record = current(); record && object)
        record->m_entries.push_back(Entry{QPointer<QObject>(object), QMetaType(), nullptr});
}

void QJsonCreationRecord::recordGadget(QMetaType type, void *gadget)
{
    if (QJsonCreationRecord *record = current(); record && gadget)
        record->m_entries.push_back(Entry{QPointer<QObject>(), type, gadget});
}

std::size_t QJsonCreationRecord::position()
{
    const QJsonCreationRecord *record = current();
    return record ? record->m_entries.size() : 0;
}

void QJsonCreationRecord::discardSince(std::size_t position)
{
    if (QJsonCreationRecord *record = current())
        record->rollbackTo(position);
}

void QJsonCreationRecord::rollbackTo(std::size_t size)
{
    while (m_entries.size() > size) {
        // The entry leaves the list before its object is destroyed, so a destructor that gets back
        // here finds the list consistent.
        Entry entry = std::move(m_entries.back());
        m_entries.pop_back();
        if (entry.gadget)
            entry.gadgetType.destroy(entry.gadget);
        else
            delete entry.object.data();
    }
}

QJsonCreationRecord::Mark::Mark()
    : m_record(current())
{
    if (m_record) {
        m_size = m_record->m_entries.size();
        m_exceptions = std::uncaught_exceptions();
    }
}

QJsonCreationRecord::Mark::~Mark()
{
    // Comparing with the count at construction lets a Mark made during another exception's
    // unwinding still exit normally without a rollback.
    if (m_record && std::uncaught_exceptions() > m_exceptions)
        rollback();
}

void QJsonCreationRecord::Mark::rollback() const
{
    if (m_record)
        m_record->rollbackTo(m_size);
}
