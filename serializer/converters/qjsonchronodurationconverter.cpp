// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonchronodurationconverter.h"

#include <qjsondeserializationexception.h>
#include <qjsonserializationexception.h>

#include <QtCore/qvariant.h>

#include <cmath>
#include <limits>
#include <type_traits>

namespace {

template <typename Duration>
struct DurationType
{
    using type = Duration;
    const char *name;
};

// Calls fn with the first duration type whose id is typeId; false when none is. The ids are
// asked for on every call: the first request registers the type and its declared name.
template <typename Fn>
bool visitDurationType(int typeId, Fn &&fn)
{
    const auto tryType = [&](auto type) {
        using Duration = typename decltype(type)::type;
        if (qMetaTypeId<Duration>() != typeId)
            return false;
        fn(type);
        return true;
    };
    return tryType(DurationType<std::chrono::nanoseconds>{"std::chrono::nanoseconds"})
        || tryType(DurationType<std::chrono::microseconds>{"std::chrono::microseconds"})
        || tryType(DurationType<std::chrono::milliseconds>{"std::chrono::milliseconds"})
        || tryType(DurationType<std::chrono::seconds>{"std::chrono::seconds"})
        || tryType(DurationType<std::chrono::minutes>{"std::chrono::minutes"})
        || tryType(DurationType<std::chrono::hours>{"std::chrono::hours"});
}

} // namespace

QJsonChronoDurationConverter::QJsonChronoDurationConverter() = default;

QJsonChronoDurationConverter::~QJsonChronoDurationConverter() = default;

bool QJsonChronoDurationConverter::canConvert(int metaTypeId) const
{
    return visitDurationType(metaTypeId, [](auto) {});
}

QList<QJsonValue::Type> QJsonChronoDurationConverter::jsonTypes() const
{
    static const QList<QJsonValue::Type> types{QJsonValue::Double};
    return types;
}

QJsonValue QJsonChronoDurationConverter::serialize(int propertyType, const QVariant &value,
                                                   const SerializationHelper *) const
{
    QJsonValue result;
    const bool known = visitDurationType(propertyType, [&](auto type) {
        using Duration = typename decltype(type)::type;
        result = QJsonValue(qint64(value.value<Duration>().count()));
    });
    if (!known)
        throw QJsonSerializationException("Invalid type id");
    return result;
}

QVariant QJsonChronoDurationConverter::deserialize(int propertyType, const QJsonValue &value, QObject *,
                                                   const SerializationHelper *) const
{
    QVariant result;
    const bool known = visitDurationType(propertyType, [&](auto type) {
        using Duration = typename decltype(type)::type;
        using Rep = typename Duration::rep;
        static_assert(std::is_integral_v<Rep> && std::is_signed_v<Rep>);

        // A whole number in the text is exact as an integer; going through double would round
        // counts beyond 2^53.
        const QVariant number = value.toVariant();
        if (number.userType() == QMetaType::LongLong) {
            const qint64 count = *static_cast<const qint64 *>(number.constData());
            if (count < qint64(std::numeric_limits<Rep>::min()) || count > qint64(std::numeric_limits<Rep>::max()))
                throw QJsonDeserializationException(QByteArray("Duration count out of range for ") + type.name);
            result = QVariant::fromValue(Duration(Rep(count)));
            return;
        }

        // Converting a double beyond the count type's range is undefined, so such a number
        // (and NaN, which QJsonValue also carries) is refused rather than guessed at.
        const double count = std::trunc(value.toDouble());
        const double lowest = double(std::numeric_limits<Rep>::min()); // -2^(n-1), exact
        if (!(count >= lowest && count < -lowest)) {
            throw QJsonDeserializationException(QByteArray("Duration count out of range for ") + type.name);
        }
        result = QVariant::fromValue(Duration(Rep(count)));
    });
    if (!known)
        throw QJsonDeserializationException("Invalid type id");
    return result;
}
