// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qrestjson.h"
#include "qjsonwrapperconverter.h"

#include <qjsondeserializationexception.h>
#include <qjsonserializer.h>
#include <qjsontypeconverterstandardfactory.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>

namespace {

char firstSignificant(const QByteArray &text)
{
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return c;
    }
    return '\0';
}

} // namespace

QRestJson::QRestJson(QFlags<QRestJson::Flag> flags)
    : m_serializer(new QJsonSerializer)
{
    m_serializer->setAllowDefaultNull(flags.testFlag(AllowDefaultNull));
    // A factory of its own, used once: the global factory list stays without the wrapper.
    const QJsonTypeConverterStandardFactory<QJsonWrapperConverter, 0> factory;
    m_serializer->addJsonTypeConverter(factory.makeConverter());
}

QRestJson::~QRestJson()
{
    delete m_serializer;
}

void QRestJson::setFlags(QFlags<QRestJson::Flag> flags)
{
    m_serializer->setAllowDefaultNull(flags.testFlag(AllowDefaultNull));
}

void QRestJson::setValidateBase64(bool validate)
{
    m_serializer->setValidateBase64(validate);
}

void QRestJson::fromJson(const QByteArray &, void *)
{
}

QJsonSerializer *QRestJson::serializer() const
{
    return m_serializer;
}

QByteArray QRestJson::toJson(const QVariant &value) const
{
    const QJsonValue json = m_serializer->serialize(value);
    if (json.isObject())
        return QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
    if (json.isArray())
        return QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact);
    // QJsonDocument writes only objects and arrays: write the scalar as the one element of an array.
    QByteArray text = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

QVariant QRestJson::fromJson(const QByteArray &json, QMetaType type) const
{
    QJsonParseError error;
    const char first = firstSignificant(json);
    if (first == '{' || first == '[') {
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        if (error.error == QJsonParseError::NoError) {
            const QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
            return m_serializer->deserialize(value, type.id());
        }
    } else {
        // A scalar parses as the one element of an array; anything that turns the text into
        // more than one element is not a single JSON value.
        const QJsonDocument document = QJsonDocument::fromJson('[' + json + ']', &error);
        if (error.error == QJsonParseError::NoError) {
            const QJsonArray array = document.array();
            if (array.size() == 1)
                return m_serializer->deserialize(array.first(), type.id());
            error.error = array.isEmpty() ? QJsonParseError::IllegalValue : QJsonParseError::GarbageAtEnd;
        }
    }
    throw QJsonDeserializationException("Failed to parse JSON text with error: " + error.errorString().toUtf8());
}
