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
};

#endif // QJSONGADGETCONVERTER_H
