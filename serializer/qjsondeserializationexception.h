// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONDESERIALIZATIONEXCEPTION_H
#define QJSONDESERIALIZATIONEXCEPTION_H

#include <qjsonserializerexception.h>

//! Thrown when a value cannot be read from JSON; the message starts with "Failed to deserialize with error: ".
class KORVEX_EXPORT QJsonDeserializationException : public QJsonSerializerException
{
public:
    explicit QJsonDeserializationException(const QByteArray &what);
    QJsonDeserializationException(const QJsonDeserializationException &other);
    QJsonDeserializationException(QJsonDeserializationException &&other) noexcept;
    QJsonDeserializationException &operator=(const QJsonDeserializationException &other);
    QJsonDeserializationException &operator=(QJsonDeserializationException &&other) noexcept;
    ~QJsonDeserializationException() override;

    void raise() const override;
    QException *clone() const override;
};

#endif // QJSONDESERIALIZATIONEXCEPTION_H
