// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONEXCEPTIONCONTEXT_P_H
#define QJSONEXCEPTIONCONTEXT_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Korvex API. It exists for the convenience of the
// library's own sources and may change without notice.
//

#include "qjsonexceptioncontext.h"

#include <QtCore/qmutex.h>

#include <memory>

namespace KorvexPrivate {

// How deep values may nest, in trace frames, in both directions. Every shape of value at this
// depth fits a 1 MB stack with room to spare, also in a sanitizer build.
constexpr int maxNestingDepth = 128;

//! The message of the failure at maxNestingDepth, without the exception's prefix.
KORVEX_EXPORT QByteArray nestingLimitMessage();
//! Whether \a exception is the failure at maxNestingDepth, which no alternative reading can mend.
KORVEX_EXPORT bool isNestingLimitFailure(const QJsonSerializerException &exception);

// A frame holds what it names; the texts are built only when a snapshot needs them.
struct TraceFrame
{
    QMetaProperty property; // the property form when valid
    QByteArray hint; // the type-and-hint form otherwise
    int typeId = QMetaType::UnknownType;
    bool isProperty = false;

    QJsonSerializerException::TraceFrame text() const;
};

class SpeculationScope;

// The calling thread's frames. Frames live in chunks that never move, so the frames below a
// running speculation may be read while new ones are pushed above them.
class ThreadTrace
{
public:
    ThreadTrace() = default;
    ~ThreadTrace();
    Q_DISABLE_COPY_MOVE(ThreadTrace)

    int size() const { return m_size; }
    TraceFrame &push();
    bool pop(); // false when there was nothing to pop
    const TraceFrame &at(int index) const;
    //! Texts of the frames from \a first up to \a last (exclusive), outermost first.
    void appendTexts(QJsonSerializerException::PropertyTrace &out, int first, int last) const;

    SpeculationScope *speculation = nullptr;
    // How many frame texts this thread has built for snapshots; tells tests what a failure cost.
    quint64 textsBuilt = 0;

private:
    static int chunkOf(int index);
    static int chunkStart(int chunk) { return firstChunkSize * ((1 << chunk) - 1); }

    static constexpr int firstChunkSize = 64;
    static constexpr int chunkCount = 24;
    TraceFrame *m_chunks[chunkCount] = {};
    int m_size = 0;
};

KORVEX_EXPORT ThreadTrace &threadTrace();

/*
    The frames below a speculation, shared by the exceptions that are built (and mostly
    dropped) while it runs, so that building one costs nothing for the frames below. Their
    texts are taken from the live frames on demand, or copied when the speculation ends while
    an exception still refers to them.
*/
class SpeculationRecord
{
public:
    SpeculationRecord(std::shared_ptr<SpeculationRecord> parent, int parentBase, int base, const ThreadTrace *owner)
        : m_parent(std::move(parent))
        , m_parentBase(parentBase)
        , m_base(base)
        , m_owner(owner)
    {
    }

    int base() const { return m_base; }
    void appendTexts(QJsonSerializerException::PropertyTrace &out);
    void keep(); // copies the texts while the frames are still open

private:
    const std::shared_ptr<SpeculationRecord> m_parent;
    const int m_parentBase;
    const int m_base;
    const ThreadTrace *const m_owner;
    QMutex m_mutex;
    bool m_kept = false;
    QJsonSerializerException::PropertyTrace m_texts;
};

/*
    Marks a stretch in which failures are expected and dropped (the variant converter tries
    its alternatives in one): exceptions built inside it copy only the frames above it.
*/
class SpeculationScope
{
public:
    SpeculationScope();
    ~SpeculationScope();
    Q_DISABLE_COPY_MOVE(SpeculationScope)

    std::shared_ptr<SpeculationRecord> record();
    int base() const { return m_base; }

private:
    ThreadTrace &m_trace;
    SpeculationScope *const m_outer;
    const int m_base;
    std::shared_ptr<SpeculationRecord> m_record;
};

} // namespace KorvexPrivate

#endif // QJSONEXCEPTIONCONTEXT_P_H
