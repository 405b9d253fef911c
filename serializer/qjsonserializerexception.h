// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONSERIALIZEREXCEPTION_H
#define QJSONSERIALIZEREXCEPTION_H

#include <korvex_export.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qexception.h>
#include <QtCore/qsharedpointer.h>
#include <QtCore/qstack.h>

#include <utility>

class QJsonSerializationExceptionPrivate;

/*!
    The base of the serializer's exceptions: a message and the property trace at which the
    failure happened, outermost frame first. Each frame is (name, type name).

    The library throws only QJsonSerializationException and QJsonDeserializationException.
    Copies share one immutable private, so they may travel to and be destroyed on other threads.

    \code
    try {
        serializer.deserializeFrom(bytes, qMetaTypeId<Order>());
    } catch (const QJsonSerializerException &e) {
        qWarning() << e.what();
        for (const auto &[name, type] : e.propertyTrace())
            qWarning() << name << type;
    }
    \endcode
*/
class KORVEX_EXPORT QJsonSerializerException : public QException
{
public:
    using TraceFrame = std::pair<QByteArray, QByteArray>;
    using PropertyTrace = QStack<TraceFrame>;

    explicit QJsonSerializerException(const QByteArray &what);
    QJsonSerializerException(const QJsonSerializerException &other);
    QJsonSerializerException(QJsonSerializerException &&other) noexcept;
    QJsonSerializerException &operator=(const QJsonSerializerException &other);
    QJsonSerializerException &operator=(QJsonSerializerException &&other) noexcept;
    ~QJsonSerializerException() override;

    //! "what: " + message() + "\nProperty Trace:" and one line per frame.
    const char *what() const noexcept override;

    QByteArray message() const;
    PropertyTrace propertyTrace() const;

    void raise() const override;
    QException *clone() const override;

protected:
    QSharedPointer<const QJsonSerializationExceptionPrivate> d;
};

#endif // QJSONSERIALIZEREXCEPTION_H
