// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qrestexception.h"

// The text becomes UTF-8 here, so that what() can later return a pointer into bytes the exception
// itself owns.
QRestException::QRestException(int code, const QString &message)
    : m_code(code),
      m_message(message.toUtf8())
{
}

QRestException::QRestException(const QRestException &other) = default;

QRestException::~QRestException() = default;

const char *QRestException::what() const noexcept
{
    // An empty message gives "", never a null pointer.
    return m_message.constData();
}

int QRestException::code() const
{
    return m_code;
}

QByteArray QRestException::message() const
{
    return m_message;
}
