// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONNUMBERS_P_H
#define QJSONNUMBERS_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Korvex API. It exists for the convenience of the
// library's own sources and may change without notice.
//

#include <qjsondeserializationexception.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qjsonvalue.h>
#include <QtCore/qlocale.h>
#include <QtCore/qmetatype.h>
#include <QtCore/qvariant.h>

#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

/*
    JSON numbers read into C++ arithmetic types. Qt's own conversion wraps a number that
    does not fit (2147483648 into int gives -2147483648) and casts out-of-range doubles to
    integers, which is undefined; these refuse such a number instead. Whatever fits comes out
    exactly as Qt would give it.
*/
namespace KorvexPrivate {

[[noreturn]] inline void throwNumberOutOfRange(const QByteArray &number, const char *typeName)
{
    throw QJsonDeserializationException("Number " + number + " is out of range for type " + typeName);
}

inline QByteArray numberText(double number)
{
    return QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
}

template <typename T>
QVariant integerFromInteger(qint64 number)
{
    bool fits = false;
    if constexpr (std::is_signed_v<T>)
        fits = number >= qint64(std::numeric_limits<T>::min()) && number <= qint64(std::numeric_limits<T>::max());
    else
        fits = number >= 0 && quint64(number) <= quint64(std::numeric_limits<T>::max());
    if (!fits)
        throwNumberOutOfRange(QByteArray::number(number), QMetaType::fromType<T>().name());
    return QVariant::fromValue(T(number));
}

// Qt rounds a double into an integer (3.5 gives 4); only the range is checked here, with the
// limits as exact doubles: -2^(n-1) (or 0) and 2^(n-1) (or 2^n), the latter excluded.
template <typename T>
std::optional<QVariant> integerFromDouble(double number)
{
    const double rounded = std::round(number);
    constexpr double lowest = std::is_signed_v<T> ? double(std::numeric_limits<T>::min()) : 0.0;
    constexpr double beyond = (double(std::numeric_limits<T>::max() / 2) + 1.0) * 2.0;
    if (!(rounded >= lowest && rounded < beyond))
        throwNumberOutOfRange(numberText(number), QMetaType::fromType<T>().name());
    // Qt goes through qint64, which the upper half of quint64 does not fit; such a double is whole.
    if constexpr (std::is_same_v<T, qulonglong>) {
        if (rounded >= 9223372036854775808.0)
            return QVariant::fromValue(qulonglong(rounded));
    }
    return std::nullopt;
}

template <typename T>
std::optional<QVariant> numberAs(const QVariant &number)
{
    if (number.userType() == QMetaType::LongLong) {
        const qint64 integer = *static_cast<const qint64 *>(number.constData());
        if constexpr (std::is_integral_v<T>)
            return integerFromInteger<T>(integer);
        else
            return QVariant::fromValue(T(integer));
    }
    const double real = *static_cast<const double *>(number.constData());
    if constexpr (std::is_integral_v<T>) {
        return integerFromDouble<T>(real);
    } else {
        if (std::is_same_v<T, float> && std::fabs(real) > double(std::numeric_limits<float>::max()))
            throwNumberOutOfRange(numberText(real), QMetaType::fromType<T>().name());
        return QVariant::fromValue(T(real));
    }
}

/*!
    A number read from JSON (\a number holds a qlonglong or a double, as QJsonValue::toVariant
    gives them) as the arithmetic type \a typeId. Throws QJsonDeserializationException when
    the type cannot hold it; answers nothing when \a typeId is not such a type, or when Qt's
    own conversion gives the right value.
*/
inline std::optional<QVariant> numberAsType(int typeId, const QVariant &number)
{
    const int source = number.userType();
    if (source != QMetaType::LongLong && source != QMetaType::Double)
        return std::nullopt;
    switch (typeId) {
    case QMetaType::Int:
        return numberAs<int>(number);
    case QMetaType::UInt:
        return numberAs<uint>(number);
    case QMetaType::LongLong:
        return numberAs<qlonglong>(number);
    case QMetaType::ULongLong:
        return numberAs<qulonglong>(number);
    case QMetaType::Long:
        return numberAs<long>(number);
    case QMetaType::ULong:
        return numberAs<ulong>(number);
    case QMetaType::Short:
        return numberAs<short>(number);
    case QMetaType::UShort:
        return numberAs<ushort>(number);
    case QMetaType::Char:
        return numberAs<char>(number);
    case QMetaType::SChar:
        return numberAs<signed char>(number);
    case QMetaType::UChar:
        return numberAs<uchar>(number);
    case QMetaType::Double:
        return numberAs<double>(number);
    case QMetaType::Float:
        return numberAs<float>(number);
    default:
        return std::nullopt;
    }
}

/*!
    A JSON number as the int of an integer geometry field: a fraction reads as 0, as
    QJsonValue::toInt() gives it; a number beyond int throws.
*/
inline int geometryInt(const QJsonValue &value)
{
    const double number = value.toDouble();
    const double rounded = std::round(number);
    if (!(rounded >= double(std::numeric_limits<int>::min()) && rounded <= double(std::numeric_limits<int>::max()))) {
        const QVariant exact = value.toVariant();
        throwNumberOutOfRange(exact.userType() == QMetaType::LongLong ? QByteArray::number(exact.toLongLong())
                                                                       : numberText(number),
                              "int");
    }
    return value.toInt();
}

} // namespace KorvexPrivate

#endif // QJSONNUMBERS_P_H
