// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONGENERICREGISTRATION_H
#define QJSONGENERICREGISTRATION_H

#include <QtCore/qmetatype.h>
#include <QtCore/qvariant.h>

#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

// Conversions between pairs, optionals, tuples and variants and the generic forms the
// serializer's converters work on. Used by the QJsonSerializer::register*Converters
// templates; not meant to be called directly.
namespace KorvexGenericRegistration {

template <typename T1, typename T2>
void registerPair();
template <typename T>
void registerOptional();
template <typename... Ts>
void registerTuple();
template <typename... Ts>
void registerVariant();

// Registers a member type under its name, so that the converters can find it, and the
// conversions of a nested pair, optional, tuple or variant along with it.
template <typename T>
struct Member
{
    static void registerType() { qRegisterMetaType<T>(); }
};

template <typename T1, typename T2>
struct Member<std::pair<T1, T2>>
{
    static void registerType() { registerPair<T1, T2>(); }
};

template <typename T>
struct Member<std::optional<T>>
{
    static void registerType() { registerOptional<T>(); }
};

template <typename... Ts>
struct Member<std::tuple<Ts...>>
{
    static void registerType() { registerTuple<Ts...>(); }
};

template <typename... Ts>
struct Member<std::variant<Ts...>>
{
    static void registerType() { registerVariant<Ts...>(); }
};

template <typename T>
QVariant toVariant(const T &value)
{
    if constexpr (std::is_same_v<T, QVariant>)
        return value;
    else
        return QVariant::fromValue(value);
}

// A QVariant member takes the value as it is; any other type must match or convert.
template <typename T>
bool fromVariant(const QVariant &variant, T &target)
{
    if constexpr (std::is_same_v<T, QVariant>) {
        target = variant;
        return true;
    } else {
        const QMetaType type = QMetaType::fromType<T>();
        if (variant.metaType() == type) {
            target = *static_cast<const T *>(variant.constData());
            return true;
        }
        QVariant converted = variant;
        if (!converted.canConvert(type) || !converted.convert(type))
            return false;
        target = std::move(*static_cast<T *>(converted.data()));
        return true;
    }
}

// Registering a pair of types twice makes Qt warn, so every template may be called again harmlessly.
// The function fills a default-constructed target and answers whether the conversion succeeded.
template <typename From, typename To, typename Function>
void registerConverterOnce(Function function)
{
    if constexpr (!std::is_same_v<From, To>) {
        const QMetaType from = QMetaType::fromType<From>();
        const QMetaType to = QMetaType::fromType<To>();
        if (QMetaType::hasRegisteredConverterFunction(from, to))
            return;
        QMetaType::registerConverterFunction(
            [function = std::move(function)](const void *source, void *target) {
                return function(*static_cast<const From *>(source), *static_cast<To *>(target));
            },
            from, to);
    }
}

template <typename T1, typename T2>
void registerPair()
{
    using Pair = std::pair<T1, T2>;
    Member<T1>::registerType();
    Member<T2>::registerType();
    qRegisterMetaType<Pair>();

    // Qt converts a pair to QVariantPair on its own, but wraps QVariant members once more.
    registerConverterOnce<Pair, QVariantPair>([](const Pair &pair, QVariantPair &generic) {
        generic = QVariantPair(toVariant(pair.first), toVariant(pair.second));
        return true;
    });
    registerConverterOnce<QVariantPair, Pair>([](const QVariantPair &generic, Pair &pair) {
        return fromVariant(generic.first, pair.first) && fromVariant(generic.second, pair.second);
    });
}

template <typename T>
void registerOptional()
{
    using Optional = std::optional<T>;
    Member<T>::registerType();
    qRegisterMetaType<Optional>();

    registerConverterOnce<Optional, QVariant>([](const Optional &optional, QVariant &generic) {
        generic = optional ? toVariant(*optional) : QVariant::fromValue(nullptr);
        return true;
    });
    registerConverterOnce<QVariant, Optional>([](const QVariant &generic, Optional &optional) {
        if (!generic.isValid() || generic.userType() == QMetaType::Nullptr) {
            optional.reset();
            return true;
        }
        T value{};
        if (!fromVariant(generic, value))
            return false;
        optional = std::move(value);
        return true;
    });
}

template <typename Tuple, std::size_t... Index>
bool tupleFromList(const QVariantList &list, Tuple &tuple, std::index_sequence<Index...>)
{
    return (fromVariant(list.at(Index), std::get<Index>(tuple)) && ...);
}

template <typename... Ts>
void registerTuple()
{
    using Tuple = std::tuple<Ts...>;
    (Member<Ts>::registerType(), ...);
    qRegisterMetaType<Tuple>();

    registerConverterOnce<Tuple, QVariantList>([](const Tuple &tuple, QVariantList &list) {
        list = std::apply([](const auto &...elements) { return QVariantList{toVariant(elements)...}; }, tuple);
        return true;
    });
    registerConverterOnce<QVariantList, Tuple>([](const QVariantList &list, Tuple &tuple) {
        if (list.size() != qsizetype(sizeof...(Ts)))
            return false;
        return tupleFromList(list, tuple, std::index_sequence_for<Ts...>{});
    });
}

template <std::size_t Index, typename Variant>
bool alternativeFromVariant(const QVariant &generic, Variant &variant, bool exactOnly)
{
    using Alternative = std::variant_alternative_t<Index, Variant>;
    if (exactOnly && generic.metaType() != QMetaType::fromType<Alternative>())
        return false;
    Alternative value{};
    if (!fromVariant(generic, value))
        return false;
    variant.template emplace<Index>(std::move(value));
    return true;
}

// The alternative of exactly the held type wins; failing that, the first the value converts to.
template <typename Variant, std::size_t... Index>
bool variantFromVariant(const QVariant &generic, Variant &variant, std::index_sequence<Index...>)
{
    return (alternativeFromVariant<Index>(generic, variant, true) || ...)
        || (alternativeFromVariant<Index>(generic, variant, false) || ...);
}

template <typename... Ts>
void registerVariant()
{
    using Variant = std::variant<Ts...>;
    (Member<Ts>::registerType(), ...);
    qRegisterMetaType<Variant>();

    registerConverterOnce<Variant, QVariant>([](const Variant &variant, QVariant &generic) {
        if (variant.valueless_by_exception())
            return false;
        generic = std::visit([](const auto &alternative) { return toVariant(alternative); }, variant);
        return true;
    });
    registerConverterOnce<QVariant, Variant>([](const QVariant &generic, Variant &variant) {
        return variantFromVariant(generic, variant, std::index_sequence_for<Ts...>{});
    });
}

} // namespace KorvexGenericRegistration

#endif // QJSONGENERICREGISTRATION_H
