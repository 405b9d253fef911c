// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONCREATIONRECORD_P_H
#define QJSONCREATIONRECORD_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Korvex API. It exists for the convenience of the
// library's own sources and may change without notice.
//

#include <QtCore/qmetatype.h>
#include <QtCore/qobject.h>
#include <QtCore/qpointer.h>

#include <exception>
#include <vector>

/*
    What one top-level read has created and handed on so far: objects without an owner of
    their own (pointer-form gadgets, QObjects for plain and tracking pointers). A converter
    records an object once it returns it; when a later part of the read fails, everything
    recorded since the failed part began is deleted, so a failed read leaves nothing behind,
    neither leaked nor under the caller's parent. When the top-level read succeeds the
    record is dropped and what it lists belongs to the caller.

    Objects are deleted newest first. QObjects are tracked by QPointer, since a parent that
    goes first takes its children with it.
*/
class QJsonCreationRecord
{
public:
    //! Opens a fresh record for the calling thread; the one it hides comes back afterwards.
    QJsonCreationRecord();
    ~QJsonCreationRecord();

    QJsonCreationRecord(const QJsonCreationRecord &) = delete;
    QJsonCreationRecord &operator=(const QJsonCreationRecord &) = delete;

    //! Records \a object in the calling thread's open record; without one the caller keeps it.
    static void recordObject(QObject *object);
    //! Records the heap gadget \a gadget of \a type, as recordObject() does.
    static void recordGadget(QMetaType type, void *gadget);

    //! The calling thread's place in its record, for discardSince().
    static std::size_t position();
    //! Deletes what was recorded after \a position: a read whose result nothing keeps.
    static void discardSince(std::size_t position);

    /*
        A point in the calling thread's record. Leaving its scope by an exception deletes
        what was recorded after it; rollback() does the same on purpose.
    */
    class Mark
    {
    public:
        Mark();
        ~Mark();

        Mark(const Mark &) = delete;
        Mark &operator=(const Mark &) = delete;

        void rollback() const;

    private:
        QJsonCreationRecord *m_record;
        std::size_t m_size = 0;
        int m_exceptions = 0;
    };

private:
    struct Entry
    {
        QPointer<QObject> object;
        QMetaType gadgetType;
        void *gadget = nullptr;
    };

    void rollbackTo(std::size_t size);

    static QJsonCreationRecord *&current();

    std::vector<Entry> m_entries;
    QJsonCreationRecord *m_previous;
};

#endif // QJSONCREATIONRECORD_P_H
