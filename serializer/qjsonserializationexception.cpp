// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonserializationexception.h"

// Builds the serialization error with its fixed message prefix and overrides the two QException
// hooks, so that it keeps its type when it is passed between threads.
QJsonSerializationException::QJsonSerializationException(const QByteArray &what)
    : QJsonSerializerException("Failed to serialize with error: " + what)
{
}

QJsonSerializationException::QJsonSerializationException(const QJsonSerializationException &other) = default;

QJsonSerializationException::QJsonSerializationException(QJsonSerializationException &&other) noexcept = default;

QJsonSerializationException &QJsonSerializationException::operator=(const QJsonSerializationException &other) = default;

QJsonSerializationException &QJsonSerializationException::operator=(QJsonSerializationException &&other) noexcept = default;

QJsonSerializationException::~QJsonSerializationException() = default;

void QJsonSerializationException::raise() const
{
    // Throws a copy with this type; an inherited raise() would slice it to the base.
    throw *this;
}

QException *QJsonSerializationException::clone() const
{
    // The caller owns the copy.
    return new QJsonSerializationException(*this);
}
