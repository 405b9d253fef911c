// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONOBJECTCONVERTER_H
#define QJSONOBJECTCONVERTER_H

#include <korvex_export.h>
#include <qjsontypeconverter.h>

#include <QtCore/qregularexpression.h>

/*!
    Converts pointers to QObject subclasses (plain, QSharedPointer and QPointer) to a JSON
    object of their properties and back, creating the object when reading.

    With polymorphism the key "@class" names the run-time class, so that a property declared
    with a base class restores an object of the derived class. Reading needs an invokable
    constructor taking the parent; shared and tracking pointers need the conversions that
    QJsonSerializer::registerPointerConverters() registers.

    \code
    class Shape : public QObject {
        Q_OBJECT
        Q_CLASSINFO("polymorphic", "true")
        Q_PROPERTY(QString label MEMBER label)
    public:
        Q_INVOKABLE explicit Shape(QObject *parent = nullptr) : QObject(parent) {}
        QString label;
    };
    QJsonSerializer::registerPointerConverters<Shape>();
    auto shape = serializer.deserialize<QSharedPointer<Shape>>(json);
    \endcode
*/
class KORVEX_EXPORT QJsonObjectConverter : public QJsonTypeConverter
{
public:
    QJsonObjectConverter();
    ~QJsonObjectConverter() override;

    bool canConvert(int metaTypeId) const override;
    QList<QJsonValue::Type> jsonTypes() const override;
    QJsonValue serialize(int propertyType, const QVariant &value, const SerializationHelper *helper) const override;
    QVariant deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                         const SerializationHelper *helper) const override;

private:
    static const QRegularExpression sharedTypeRegex;
    static const QRegularExpression trackingTypeRegex;

    const QMetaObject *getMetaObject(int typeId) const;
    bool polyMetaObject(QObject *object) const;
    QVariant toVariant(QObject *object, QMetaType::TypeFlags flags) const;
};

#endif // QJSONOBJECTCONVERTER_H
