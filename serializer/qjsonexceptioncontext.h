// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONEXCEPTIONCONTEXT_H
#define QJSONEXCEPTIONCONTEXT_H

#include <korvex_export.h>
#include <qjsonserializerexception.h>

#include <QtCore/qmetaobject.h>

namespace KorvexPrivate {
class ThreadTrace;
KORVEX_EXPORT ThreadTrace &threadTrace();
}

/*!
    A scoped frame of the calling thread's property trace: pushed when constructed,
    popped when destroyed. Exceptions built while frames are open carry a snapshot of them.

    The serializer opens one for every nested value it converts; a converter that
    converts nested values itself, outside the SerializationHelper, may open its own.
*/
class KORVEX_EXPORT QJsonExceptionContext
{
public:
    explicit QJsonExceptionContext(const QMetaProperty &property);
    //! A null \a hint is shown as "<unnamed>"; an empty one stays empty.
    QJsonExceptionContext(int propertyType, const QByteArray &hint);
    ~QJsonExceptionContext();

    QJsonExceptionContext(const QJsonExceptionContext &) = delete;
    // A guard owns exactly its own frame, so assigning one to another changes nothing.
    QJsonExceptionContext &operator=(const QJsonExceptionContext &) { return *this; }

    //! A copy of the calling thread's trace, outermost frame first.
    static QJsonSerializerException::PropertyTrace currentContext();
};

#endif // QJSONEXCEPTIONCONTEXT_H
