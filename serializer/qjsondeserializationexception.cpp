// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsondeserializationexception.h"

// Puts a fixed prefix before the message of a failed read, and lets Qt rethrow or copy the
// exception without losing its concrete type.
QJsonDeserializationException::QJsonDeserializationException(const QByteArray &what)
    : QJsonSerializerException("Failed to deserialize with error: " + what)
{
}

QJsonDeserializationException::QJsonDeserializationException(const QJsonDeserializationException &other) = default;

QJsonDeserializationException::QJsonDeserializationException(QJsonDeserializationException &&other) noexcept = default;

QJsonDeserializationException &QJsonDeserializationException::operator=(const QJsonDeserializationException &other) = default;

QJsonDeserializationException &QJsonDeserializationException::operator=(QJsonDeserializationException &&other) noexcept = default;

QJsonDeserializationException::~QJsonDeserializationException() = default;

void QJsonDeserializationException::raise() const
{
    // Called through a base reference, this still throws a QJsonDeserializationException, where a
    // base version would slice it.
    throw *this;
}

QException *QJsonDeserializationException::clone() const
{
    // The copy is on the heap and belongs to the caller.
    return new QJsonDeserializationException(*this);
}
