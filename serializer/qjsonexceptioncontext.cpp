// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonexceptioncontext.h"
#include "qjsonexceptioncontext_p.h"
#include "qjsonlookup_p.h"

#include <QtCore/qalgorithms.h>
#include <QtCore/qdebug.h>

using namespace KorvexPrivate;

namespace {

// Deep copies: a snapshot may outlive the library that registered a type name.
inline QByteArray copiedName(const char *name)
{
    return name ? QByteArray(name) : QByteArray();
}

} // namespace

QByteArray KorvexPrivate::nestingLimitMessage()
{
    return "Value nested deeper than the limit of " + QByteArray::number(maxNestingDepth) + " levels";
}

bool KorvexPrivate::isNestingLimitFailure(const QJsonSerializerException &exception)
{
    // Compares the whole text, so this prefix must stay identical to the one the
    // QJsonDeserializationException constructor adds.
    static const QByteArray message = "Failed to deserialize with error: " + nestingLimitMessage();
    return exception.message() == message;
}

// ---- frames --------------------------------------------------------------------------------

QJsonSerializerException::TraceFrame TraceFrame::text() const
{
    if (isProperty) {
        // For an enum property the enumerator's own name is used instead of the property's type
        // name.
        const char *typeName = property.isEnumType() ? property.enumerator().name() : property.typeName();
        return {copiedName(property.name()), copiedName(typeName)};
    }
    const char *typeName = typeId == QMetaType::UnknownType ? nullptr : QMetaType(typeId).name();
    return {hint.isNull() ? QByteArrayLiteral("<unnamed>") : QByteArray(hint.constData(), hint.size()),
            copiedName(typeName)};
}

ThreadTrace::~ThreadTrace()
{
    for (TraceFrame *chunk : m_chunks)
        delete[] chunk;
}

int ThreadTrace::chunkOf(int index)
{
    // Chunk sizes double from 64, so the chunk is the floor of log2(index / 64 + 1): indexes 0 to
    // 63 give 0, 64 to 191 give 1, and 192 gives 2.
    return 31 - int(qCountLeadingZeroBits(quint32(index / firstChunkSize + 1)));
}

TraceFrame &ThreadTrace::push()
{
    const int chunk = chunkOf(m_size);
    Q_ASSERT(chunk < chunkCount);
    // Chunks are allocated on first use and kept until the thread's trace is destroyed, so popping
    // and pushing again needs no allocation.
    if (!m_chunks[chunk])
        m_chunks[chunk] = new TraceFrame[size_t(firstChunkSize) << chunk];
    TraceFrame &frame = m_chunks[chunk][m_size - chunkStart(chunk)];
    ++m_size;
    // The slot may still hold values from an earlier frame, so the caller must set isProperty and
    // the fields that go with it.
    return frame;
}

bool ThreadTrace::pop()
{
    if (m_size == 0)
        return false;
    --m_size;
    // Drop what the frame holds, so that a hint's bytes are not kept alive by the store.
    const int chunk = chunkOf(m_size);
    TraceFrame &frame = m_chunks[chunk][m_size - chunkStart(chunk)];
    frame.hint = QByteArray();
    return true;
}

const TraceFrame &ThreadTrace::at(int index) const
{
    const int chunk = chunkOf(index);
    return m_chunks[chunk][index - chunkStart(chunk)];
}

void ThreadTrace::appendTexts(QJsonSerializerException::PropertyTrace &out, int first, int last) const
{
    for (int index = first; index < last; ++index)
        out.push(at(index).text());
}

ThreadTrace &KorvexPrivate::threadTrace()
{
    return threadData().trace;
}

// ---- speculation ---------------------------------------------------------------------------

void SpeculationRecord::appendTexts(QJsonSerializerException::PropertyTrace &out)
{
    // The parent covers the outer frames, so its texts go first. This happens before locking, so
    // no record holds its own mutex while waiting for its parent's.
    if (m_parent)
        m_parent->appendTexts(out);
    QMutexLocker locker(&m_mutex);
    if (m_kept)
        out.append(m_texts);
    else
        m_owner->appendTexts(out, m_parentBase, m_base);
}

void SpeculationRecord::keep()
{
    QMutexLocker locker(&m_mutex);
    if (m_kept)
        return;
    // Copies only this record's own stretch; the frames below m_parentBase belong to the parent,
    // whose own scope keeps them when it ends.
    m_owner->appendTexts(m_texts, m_parentBase, m_base);
    m_kept = true;
    threadTrace().textsBuilt += quint64(m_texts.size()); // keep() runs on the owning thread
}

SpeculationScope::SpeculationScope()
    : m_trace(threadTrace())
    , m_outer(m_trace.speculation)
    , m_base(m_trace.size())
{
    // Scopes form a per-thread stack and must close in reverse order. With an outer scope opened
    // at 3 frames and an inner one at 5, the outer record covers frames 0 to 2 and the inner one 3
    // and 4.
    m_trace.speculation = this;
}

SpeculationScope::~SpeculationScope()
{
    // An exception that outlives the scope (in flight, or kept by the caller) must not depend
    // on frames that are about to close.
    if (m_record && m_record.use_count() > 1)
        m_record->keep();
    m_trace.speculation = m_outer;
}

std::shared_ptr<SpeculationRecord> SpeculationScope::record()
{
    // Made on first request, along with those of the enclosing scopes, so a speculation in which
    // nothing asks for a record allocates none.
    if (!m_record) {
        m_record = std::make_shared<SpeculationRecord>(m_outer ? m_outer->record() : nullptr,
                                                       m_outer ? m_outer->base() : 0, m_base, &m_trace);
    }
    return m_record;
}

// ---- QJsonExceptionContext -----------------------------------------------------------------

QJsonExceptionContext::QJsonExceptionContext(const QMetaProperty &property)
{
    TraceFrame &frame = threadTrace().push();
    frame.property = property;
    frame.isProperty = true;
}

QJsonExceptionContext::QJsonExceptionContext(int propertyType, const QByteArray &hint)
{
    TraceFrame &frame = threadTrace().push();
    frame.hint = hint;
    frame.typeId = propertyType;
    frame.isProperty = false;
}

QJsonExceptionContext::~QJsonExceptionContext()
{
    // Each guard pops the top frame without checking that it is its own, so guards must be
    // destroyed in reverse order on the thread that made them.
    if (!threadTrace().pop())
        qWarning("Corrupted context store");
}

QJsonSerializerException::PropertyTrace QJsonExceptionContext::currentContext()
{
    ThreadTrace &trace = threadTrace();
    QJsonSerializerException::PropertyTrace copy;
    copy.reserve(trace.size());
    // Builds the texts of all open frames, including those below a running speculation, so the
    // result does not depend on any frame staying open.
    trace.appendTexts(copy, 0, trace.size());
    trace.textsBuilt += quint64(trace.size());
    return copy;
}
