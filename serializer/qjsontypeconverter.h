// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONTYPECONVERTER_H
#define QJSONTYPECONVERTER_H

#include <korvex_export.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qjsonvalue.h>
#include <QtCore/qlist.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qscopedpointer.h>
#include <QtCore/qvariant.h>

class QJsonTypeConverterPrivate;

/*!
    A converter between values of some meta-types and JSON.

    A serializer asks every converter it knows, in order, whether it takes a type
    (canConvert()) and, when reading, whether it accepts the JSON kind (jsonTypes()).
    Nested values go back through the SerializationHelper, which opens a property
    trace frame for them. Converters hold no per-call state and may be shared by many
    serializers and threads at once.

    \code
    class PercentConverter : public QJsonTypeConverter
    {
    public:
        bool canConvert(int metaTypeId) const override { return metaTypeId == qMetaTypeId<Percent>(); }
        QList<QJsonValue::Type> jsonTypes() const override
        {
            static const QList<QJsonValue::Type> types{QJsonValue::Double};
            return types;
        }
        QJsonValue serialize(int, const QVariant &value, const SerializationHelper *) const override
        {
            return value.value<Percent>().value * 100.0;
        }
        QVariant deserialize(int, const QJsonValue &value, QObject *, const SerializationHelper *) const override
        {
            return QVariant::fromValue(Percent{value.toDouble() / 100.0});
        }
    };
    serializer.addJsonTypeConverter(new PercentConverter);
    \endcode

    jsonTypes() is asked on every cached deserialization, so return a static list:
    copying it costs no allocation.
*/
class KORVEX_EXPORT QJsonTypeConverter
{
    Q_DISABLE_COPY_MOVE(QJsonTypeConverter)

public:
    //! The serializer as seen by a converter: its settings and the conversion of nested values.
    class KORVEX_EXPORT SerializationHelper
    {
        Q_DISABLE_COPY_MOVE(SerializationHelper)

    public:
        SerializationHelper();
        virtual ~SerializationHelper();

        //! The serializer setting named \a name; an invalid QVariant for a name it does not have.
        virtual QVariant getProperty(const char *name) const = 0;
        //! Converts a nested value of type \a propertyType in a trace frame named \a traceHint.
        virtual QJsonValue serializeSubtype(int propertyType, const QVariant &value,
                                            const QByteArray &traceHint) const = 0;
        //! Converts the value of \a property (enums by the serializer's enum rules) in a frame for it.
        virtual QJsonValue serializeSubtype(QMetaProperty property, const QVariant &value) const = 0;
        virtual QVariant deserializeSubtype(int propertyType, const QJsonValue &value, QObject *parent,
                                            const QByteArray &traceHint) const = 0;
        virtual QVariant deserializeSubtype(QMetaProperty property, const QJsonValue &value,
                                            QObject *parent) const = 0;
    };

    QJsonTypeConverter();
    virtual ~QJsonTypeConverter();

    virtual bool canConvert(int metaTypeId) const = 0;
    virtual QList<QJsonValue::Type> jsonTypes() const = 0;
    virtual QJsonValue serialize(int propertyType, const QVariant &value,
                                 const SerializationHelper *helper) const = 0;
    virtual QVariant deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                                 const SerializationHelper *helper) const = 0;

    int priority() const;
    void setPriority(int priority);

protected:
    //! The name the converters match patterns against: a registered typedef, else Qt's own name.
    QByteArray getCanonicalTypeName(int propertyType) const;

private:
    QScopedPointer<QJsonTypeConverterPrivate> d;
};

#endif // QJSONTYPECONVERTER_H
