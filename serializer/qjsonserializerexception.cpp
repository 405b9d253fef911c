// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonserializerexception.h"
#include "qjsonserializerexception_p.h"
#include "qjsonexceptioncontext.h"

namespace {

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

QJsonSerializationExceptionPrivate::QJsonSerializationExceptionPrivate(const QByteArray &message)
    : message(message)
    , propertyTrace(QJsonExceptionContext::currentContext())
    , whatText(buildWhatText(message, propertyTrace))
{
}

QJsonSerializerException::QJsonSerializerException(const QByteArray &what)
    : d(QSharedPointer<const QJsonSerializationExceptionPrivate>::create(what))
{
}

QJsonSerializerException::QJsonSerializerException(const QJsonSerializerException &other) = default;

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
    return d ? d->whatText.constData() : "";
}

QByteArray QJsonSerializerException::message() const
{
    return d ? d->message : QByteArray();
}

QJsonSerializerException::PropertyTrace QJsonSerializerException::propertyTrace() const
{
    return d ? d->propertyTrace : PropertyTrace();
}

void QJsonSerializerException::raise() const
{
    throw *this;
}

QException *QJsonSerializerException::clone() const
{
    return new QJsonSerializerException(*this);
}
