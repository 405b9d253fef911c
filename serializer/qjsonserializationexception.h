// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONSERIALIZATIONEXCEPTION_H
#define QJSONSERIALIZATIONEXCEPTION_H

#include <qjsonserializerexception.h>

//! Thrown when a value cannot be written as JSON; the message starts with "Failed to serialize with error: ".
class KORVEX_EXPORT QJsonSerializationException : public QJsonSerializerException
{
public:
    explicit QJsonSerializationException(const QByteArray &what);
    QJsonSerializationException(const QJsonSerializationException &other);
    QJsonSerializationException(QJsonSerializationException &&other) noexcept;
    QJsonSerializationException &operator=(const QJsonSerializationException &other);
    QJsonSerializationException &operator=(QJsonSerializationException &&other) noexcept;
    ~QJsonSerializationException() override;

    void raise() const override;
    QException *clone() const override;
};

#endif // QJSONSERIALIZATIONEXCEPTION_H
