// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonexceptioncontext.h"

#include <QtCore/qdebug.h>

QThreadStorage<QJsonSerializerException::PropertyTrace> QJsonExceptionContext::contextStore;

namespace {

// Frames refer to the names' static storage instead of copying them: pushing a frame
// happens for every nested value, while a snapshot is taken only when something fails.
inline QByteArray staticName(const char *name)
{
    return name ? QByteArray::fromRawData(name, qsizetype(qstrlen(name))) : QByteArray();
}

} // namespace

QJsonSerializerException::PropertyTrace &QJsonExceptionContext::threadTrace()
{
    return contextStore.localData();
}

QJsonExceptionContext::QJsonExceptionContext(const QMetaProperty &property)
{
    const char *typeName = property.isEnumType() ? property.enumerator().name() : property.typeName();
    threadTrace().push({staticName(property.name()), staticName(typeName)});
}

QJsonExceptionContext::QJsonExceptionContext(int propertyType, const QByteArray &hint)
{
    const char *typeName = propertyType == QMetaType::UnknownType ? nullptr : QMetaType(propertyType).name();
    threadTrace().push({hint.isNull() ? QByteArrayLiteral("<unnamed>") : hint, staticName(typeName)});
}

QJsonExceptionContext::~QJsonExceptionContext()
{
    auto &trace = threadTrace();
    if (trace.isEmpty()) {
        qWarning("Corrupted context store");
        return;
    }
    trace.pop();
}

QJsonSerializerException::PropertyTrace QJsonExceptionContext::currentContext()
{
    // Deep copies: a snapshot may outlive the library that registered a type name.
    const auto &trace = threadTrace();
    QJsonSerializerException::PropertyTrace copy;
    copy.reserve(trace.size());
    for (const auto &[name, typeName] : trace)
        copy.push({QByteArray(name.constData(), name.size()), QByteArray(typeName.constData(), typeName.size())});
    return copy;
}
