// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonserializerexception.h"
#include "qjsonserializerexception_p.h"
#include "qjsonexceptioncontext.h"
#include "qjsonexceptioncontext_p.h"

namespace {

// An empty trace yields " <root element>" on the same line; otherwise each frame gets its own
// line, so message "bad" with frame (x, double) ends in "\n\tx (Type: double)".
QByteArray buildWhatText(const QByteArray &message, const QJsonSerializerException::PropertyTrace &trace)
{
    QByteArray text = "what: " + message + "\nProperty Trace:";
    if (trace.isEmpty()) {
        text += " <root element>";
        return text;
    }
    for (const auto &[name, typeName] : trace)
        text += "\n\t" + name + " (Type: " + typeName + ")";
    return text;
}

} // namespace

// Captures the trace as it stands now, so the exception has to be built before the failing frames
// are popped.
QJsonSerializationExceptionPrivate::QJsonSerializationExceptionPrivate(const QByteArray &message)
    : message(message)
{
    auto &trace = KorvexPrivate::threadTrace();
    if (KorvexPrivate::SpeculationScope *speculation = trace.speculation) {
        // Expected to be dropped: copy only what lies above the speculation.
        m_outer = speculation->record();
        // With a base of 2 and a size of 5, only frames 2 to 4 are copied; the record kept in
        // m_outer supplies the rest later.
        m_trace.reserve(trace.size() - speculation->base());
        trace.appendTexts(m_trace, speculation->base(), trace.size());
        trace.textsBuilt += quint64(m_trace.size());
    } else {
        m_trace = QJsonExceptionContext::currentContext();
    }
}

const QJsonSerializerException::PropertyTrace &QJsonSerializationExceptionPrivate::propertyTrace() const
{
    // Copies of an exception share this object across threads, so the completion runs once and
    // later callers read a finished m_trace.
    std::call_once(m_traceDone, [this] {
        if (!m_outer)
            return;
        QJsonSerializerException::PropertyTrace full;
        m_outer->appendTexts(full);
        // The outer frames go in first to keep the outermost-first order.
        full.append(m_trace);
        m_trace = std::move(full);
        m_outer.reset();
    });
    return m_trace;
}

const QByteArray &QJsonSerializationExceptionPrivate::whatText() const
{
    // Calls propertyTrace() inside the once-block, which needs a flag of its own: re-entering the
    // same one would deadlock.
    std::call_once(m_whatDone, [this] { m_whatText = buildWhatText(message, propertyTrace()); });
    return m_whatText;
}

QJsonSerializerException::QJsonSerializerException(const QByteArray &what)
    : d(QSharedPointer<const QJsonSerializationExceptionPrivate>::create(what))
{
}

QJsonSerializerException::QJsonSerializerException(const QJsonSerializerException &other) = default;

// Leaves other.d null, which is why the accessors test d before using it.
QJsonSerializerException::QJsonSerializerException(QJsonSerializerException &&other) noexcept
    : QException(other)
    , d(std::move(other.d))
{
}

QJsonSerializerException &QJsonSerializerException::operator=(const QJsonSerializerException &other) = default;

QJsonSerializerException &QJsonSerializerException::operator=(QJsonSerializerException &&other) noexcept
{
    d = std::move(other.d);
    return *this;
}

QJsonSerializerException::~QJsonSerializerException() = default;

const char *QJsonSerializerException::what() const noexcept
{
    // The pointer stays valid only while some copy of the exception keeps the shared private
    // alive.
    return d ? d->whatText().constData() : "";
}

QByteArray QJsonSerializerException::message() const
{
    return d ? d->message : QByteArray();
}

QJsonSerializerException::PropertyTrace QJsonSerializerException::propertyTrace() const
{
    return d ? d->propertyTrace() : PropertyTrace();
}

void QJsonSerializerException::raise() const
{
    // Throws by static type, so a subclass must override this and clone() to keep its own type.
    throw *this;
}

QException *QJsonSerializerException::clone() const
{
    return new QJsonSerializerException(*this);
}
