// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef KORVEXTESTSUPPORT_H
#define KORVEXTESTSUPPORT_H

// What the Korvex tests share: catching a serializer failure (korvexfailure.h), and fixture types. Needs Korvex
// and Qt Core only (no QtTest), so benchmarks and fuzz targets can use it too.

#include "korvexfailure.h"

#include <qjsonserializer.h>
#include <qjsontypeconverter.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qjsonvalue.h>
#include <QtCore/qmetatype.h>

namespace KorvexTest {

// The serializer as converters see it (its helper operations are protected).
inline const QJsonTypeConverter::SerializationHelper *helperOf(const QJsonSerializer &serializer)
{
    return &serializer;
}

} // namespace KorvexTest

// A type that no converter and no Qt conversion takes.
struct Opaque
{
    int value = 0;
    friend bool operator==(const Opaque &a, const Opaque &b) { return a.value == b.value; }
    friend bool operator!=(const Opaque &a, const Opaque &b) { return a.value != b.value; }
};
Q_DECLARE_METATYPE(Opaque)

// An element that counts its copies, so a test can count the work a conversion does per
// element. Relocatable and small, so a QVariant holds it in place and copying the QVariant
// copies the element too.
struct CountedValue
{
    CountedValue() = default;
    explicit CountedValue(int v)
        : value(v)
    {
    }
    CountedValue(const CountedValue &other)
        : value(other.value)
    {
        ++copies;
    }
    CountedValue &operator=(const CountedValue &other)
    {
        value = other.value;
        ++copies;
        return *this;
    }
    ~CountedValue() = default;

    friend bool operator==(const CountedValue &a, const CountedValue &b) { return a.value == b.value; }
    friend bool operator!=(const CountedValue &a, const CountedValue &b) { return a.value != b.value; }

    int value = 0;
    static inline qsizetype copies = 0;
};
Q_DECLARE_TYPEINFO(CountedValue, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(CountedValue)

// Writes a CountedValue as its number and counts the calls in each direction.
class CountedValueConverter : public QJsonTypeConverter
{
public:
    bool canConvert(int metaTypeId) const override { return metaTypeId == qMetaTypeId<CountedValue>(); }
    QList<QJsonValue::Type> jsonTypes() const override { return {QJsonValue::Double}; }
    QJsonValue serialize(int, const QVariant &value, const SerializationHelper *) const override
    {
        ++written;
        return value.value<CountedValue>().value;
    }
    QVariant deserialize(int, const QJsonValue &value, QObject *, const SerializationHelper *) const override
    {
        ++read;
        return QVariant::fromValue(CountedValue(value.toInt()));
    }

    mutable qsizetype written = 0;
    mutable qsizetype read = 0;
};

#endif // KORVEXTESTSUPPORT_H
