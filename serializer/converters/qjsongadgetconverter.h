// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONGADGETCONVERTER_H
#define QJSONGADGETCONVERTER_H

#include <korvex_export.h>
#include <qjsontypeconverter.h>

/*!
    Converts gadgets (Q_GADGET classes), by value or as a plain pointer, to a JSON object
    of their properties and back.

    For the pointer form the gadget class must also be registered under its own name
    (qRegisterMetaType<MyGadget>()), since reading creates the instance through it; the
    caller owns what it receives. QLocale, QFont and QKeySequence are left to other converters.

    A subclass may read single properties as another type than the declared one by overriding
    propertySubtype(); everything else about reading (validation, messages, the property trace,
    the cleanup of what a failed read created) stays this converter's.

    \code
    struct Address {
        Q_GADGET
        Q_PROPERTY(QString city MEMBER city)
    public:
        QString city;
    };
    serializer.serialize(Address{QStringLiteral("Lyon")});   // {"city":"Lyon"}
    \endcode
*/
class KORVEX_EXPORT QJsonGadgetConverter : public QJsonTypeConverter
{
public:
    QJsonGadgetConverter();
    ~QJsonGadgetConverter() override;

    bool canConvert(int metaTypeId) const override;
    QList<QJsonValue::Type> jsonTypes() const override;
    QJsonValue serialize(int propertyType, const QVariant &value, const SerializationHelper *helper) const override;
    QVariant deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                         const SerializationHelper *helper) const override;

protected:
    /*!
        The type as which deserialize() reads the JSON value of \a property of the gadget type
        \a gadgetType (the requested type, by value or pointer): QMetaType::UnknownType, the
        default, reads it as declared; QMetaType::Void skips the key; any other type id reads
        the value as that type, in a trace frame named after the property, and writes the
        result into the property. A skipped key still counts as present for AllProperties.
    */
    virtual int propertySubtype(int gadgetType, const QMetaProperty &property) const;
};

#endif // QJSONGADGETCONVERTER_H
