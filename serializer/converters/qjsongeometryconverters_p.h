// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONGEOMETRYCONVERTERS_P_H
#define QJSONGEOMETRYCONVERTERS_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Korvex API. It is shared by the geometry converters'
// sources and may change without notice.
//

#include <qjsondeserializationexception.h>
#include <qjsonnumbers_p.h>
#include <qjsonserializationexception.h>
#include <qjsontypeconverter.h>

#include <QtCore/qjsonobject.h>
#include <QtCore/qmetatype.h>
#include <QtCore/qpoint.h>

#include <type_traits>
#include <utility>

#include "qjsontypeargument_p.h"

/*
    Points, sizes, lines and rectangles are all two parts under two keys, in an integer and a
    floating-point form: numbers for points and sizes, points (through the serializer) for
    lines and rectangles. Only the keys, the messages and which parts a value has differ.
*/
namespace QJsonGeometry {

using KorvexPrivate::registeredTypeName;

struct Shape
{
    QLatin1String firstKey;
    QLatin1String secondKey;
    const char *keysMessage; // the object lacks a key or has another one
    const char *numbersMessage; // a part of a point or size is not a number
};

inline QByteArray invalidMetaTypeMessage(int typeId)
{
    return "Invalid metatype: " + registeredTypeName(typeId);
}

// Exactly the two keys, compared case-sensitively.
inline bool hasExactKeys(const QJsonObject &object, QLatin1String first, QLatin1String second)
{
    return object.size() == 2 && object.contains(first) && object.contains(second);
}

inline QByteArray hint(QLatin1String key)
{
    return QByteArray::fromRawData(key.data(), key.size());
}

// Writes a part: a number as it is (an int stays a JSON integer), a point through the serializer.
template <typename Part>
QJsonValue writePart(const Part &part, QLatin1String key, const QJsonTypeConverter::SerializationHelper *helper)
{
    if constexpr (std::is_arithmetic_v<Part>)
        return QJsonValue(part);
    else
        return helper->serializeSubtype(QMetaType::fromType<Part>().id(), QVariant::fromValue(part), hint(key));
}

template <typename Value, typename Parts>
QJsonValue writeValue(const Shape &shape, const QVariant &value, Parts parts,
                      const QJsonTypeConverter::SerializationHelper *helper)
{
    const auto [first, second] = parts(value.value<Value>());
    const QJsonValue firstJson = writePart(first, shape.firstKey, helper);
    const QJsonValue secondJson = writePart(second, shape.secondKey, helper);
    return QJsonObject{{shape.firstKey, firstJson}, {shape.secondKey, secondJson}};
}

//! \a parts answers a value's two parts, as a pair, for both forms of the shape.
template <typename IntForm, typename FloatForm, typename Parts>
QJsonValue serialize(const Shape &shape, int typeId, const QVariant &value, Parts parts,
                     const QJsonTypeConverter::SerializationHelper *helper)
{
    if (typeId == QMetaType::fromType<IntForm>().id())
        return writeValue<IntForm>(shape, value, parts, helper);
    if (typeId == QMetaType::fromType<FloatForm>().id())
        return writeValue<FloatForm>(shape, value, parts, helper);
    throw QJsonSerializationException(invalidMetaTypeMessage(typeId));
}

template <typename Part>
Part readPart(const QJsonValue &json, QLatin1String key, QObject *parent,
              const QJsonTypeConverter::SerializationHelper *helper)
{
    if constexpr (std::is_same_v<Part, int>)
        return KorvexPrivate::geometryInt(json);
    else if constexpr (std::is_arithmetic_v<Part>)
        return Part(json.toDouble());
    else
        return helper->deserializeSubtype(QMetaType::fromType<Part>().id(), json, parent, hint(key)).template value<Part>();
}

template <typename Value, typename Part>
QVariant readValue(const Shape &shape, const QJsonObject &object, QObject *parent,
                   const QJsonTypeConverter::SerializationHelper *helper)
{
    // The first part is read (and may fail) before the second.
    const Part first = readPart<Part>(object.value(shape.firstKey), shape.firstKey, parent, helper);
    const Part second = readPart<Part>(object.value(shape.secondKey), shape.secondKey, parent, helper);
    return QVariant::fromValue(Value(first, second));
}

//! Each form is built from its two parts, of the type \a IntPart or \a FloatPart.
template <typename IntForm, typename IntPart, typename FloatForm, typename FloatPart>
QVariant deserialize(const Shape &shape, int typeId, const QJsonValue &value, QObject *parent,
                     const QJsonTypeConverter::SerializationHelper *helper)
{
    const QJsonObject object = value.toObject();
    if (!hasExactKeys(object, shape.firstKey, shape.secondKey))
        throw QJsonDeserializationException(shape.keysMessage);
    if (shape.numbersMessage
        && (!object.value(shape.firstKey).isDouble() || !object.value(shape.secondKey).isDouble())) {
        throw QJsonDeserializationException(shape.numbersMessage);
    }
    // Checked after the shape, so that a malformed object reports its shape first.
    if (typeId == QMetaType::fromType<IntForm>().id())
        return readValue<IntForm, IntPart>(shape, object, parent, helper);
    if (typeId == QMetaType::fromType<FloatForm>().id())
        return readValue<FloatForm, FloatPart>(shape, object, parent, helper);
    throw QJsonDeserializationException(invalidMetaTypeMessage(typeId));
}

} // namespace QJsonGeometry

#endif // QJSONGEOMETRYCONVERTERS_P_H
