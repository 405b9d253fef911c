// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONSERIALIZEREXCEPTION_P_H
#define QJSONSERIALIZEREXCEPTION_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Korvex API. It exists for the convenience of the
// library's own sources and may change from version to version without notice.
//

#include "qjsonserializerexception.h"

#include <memory>
#include <mutex>

namespace KorvexPrivate {
class SpeculationRecord;
}

/*
    What an exception reports. It never changes once built, as seen from outside: the trace
    and the text are only completed on first use (the text of every exception, the outer
    frames of one built where failures are expected and usually dropped).
*/
class QJsonSerializationExceptionPrivate
{
public:
    explicit QJsonSerializationExceptionPrivate(const QByteArray &message);

    const QByteArray message;

    const QJsonSerializerException::PropertyTrace &propertyTrace() const;
    const QByteArray &whatText() const;

private:
    mutable QJsonSerializerException::PropertyTrace m_trace; // the frames above m_outer until completed
    mutable std::shared_ptr<KorvexPrivate::SpeculationRecord> m_outer;
    mutable std::once_flag m_traceDone;
    mutable std::once_flag m_whatDone;
    mutable QByteArray m_whatText;
};

#endif // QJSONSERIALIZEREXCEPTION_P_H
