// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QRESTFUNCTION_H
#define QRESTFUNCTION_H

#include <qrestarguments.h>
#include <qrestclient.h>
#include <qrestservice.h>

#include <qjsonserializer.h>

#include <QtCore/qpointer.h>

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>

namespace PalomerPrivate {

template <typename T>
struct IsQList : std::false_type
{
};
template <typename T>
struct IsQList<QList<T>> : std::true_type
{
    using Element = T;
};

template <typename T>
struct IsOptional : std::false_type
{
};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type
{
    using Value = T;
};

//! A value that the client's QRestJson can write or read: known to Qt's meta-types, by value.
template <typename T>
inline constexpr bool isJsonValue = !std::is_reference_v<T> && !std::is_const_v<T> && !std::is_pointer_v<T>
        && !std::is_base_of_v<QObject, T> && std::is_default_constructible_v<T> && std::is_copy_constructible_v<T>
        && QMetaTypeId2<T>::Defined;

template <typename T>
inline constexpr bool isResult = std::is_void_v<T> || std::is_same_v<T, QByteArray> || isJsonValue<T>;

// What a kind of argument in a declaration takes as value, and whether it takes a name.
template <typename Arg>
struct ArgumentKind
{
    static constexpr bool supported = false;
    static constexpr bool named = false;
    static constexpr bool body = false;
    static constexpr bool response = false;
    using Value = void;
};

template <typename T>
struct NamedKind
{
    static constexpr bool supported = !std::is_reference_v<T> && !std::is_pointer_v<T>;
    static constexpr bool named = true;
    static constexpr bool body = false;
    static constexpr bool response = false;
    using Value = T;
};

template <typename T>
struct ArgumentKind<QRestPath<T>> : NamedKind<T>
{
    static QRestPath<T> make(const char *name, const T &value) { return QRestPath<T>(name, value); }
};
template <typename T>
struct ArgumentKind<QRestQuery<T>> : NamedKind<T>
{
    static QRestQuery<T> make(const char *name, const T &value) { return QRestQuery<T>(name, value); }
};
template <typename T>
struct ArgumentKind<QRestHeader<T>> : NamedKind<T>
{
    static QRestHeader<T> make(const char *name, const T &value) { return QRestHeader<T>(name, value); }
};

template <typename T>
struct ArgumentKind<QRestJsonBody<T>>
{
    static constexpr bool supported = isJsonValue<T>;
    static constexpr bool named = false;
    static constexpr bool body = true;
    static constexpr bool response = false;
    using Value = T;
    static QRestJsonBody<T> make(const char *, const T &value) { return QRestJsonBody<T>(value); }
};

template <typename T>
struct ArgumentKind<QRestBody<T>>
{
    static constexpr bool supported = true;
    static constexpr bool named = false;
    static constexpr bool body = true;
    static constexpr bool response = false;
    using Value = T;
    static QRestBody<T> make(const char *, const T &value) { return QRestBody<T>(value); }
};

template <typename Device>
struct ArgumentKind<QRestResponseBody<Device>>
{
    static constexpr bool supported = true;
    static constexpr bool named = false;
    static constexpr bool body = false;
    static constexpr bool response = true;
    using Value = Device *;
    static QRestResponseBody<Device> make(const char *, Device *device) { return QRestResponseBody<Device>(device); }
};

template <QRestRequest::Attribute Key, typename T>
struct ArgumentKind<QRestAttribute<Key, T>>
{
    static constexpr bool supported = true;
    static constexpr bool named = false;
    static constexpr bool body = false;
    static constexpr bool response = false;
    using Value = T;
    static QRestAttribute<Key, T> make(const char *, const T &value) { return QRestAttribute<Key, T>(value); }
};

template <typename... Args>
constexpr std::array<std::size_t, sizeof...(Args)> nameIndexes()
{
    std::array<std::size_t, sizeof...(Args)> indexes{};
    constexpr bool named[] = {ArgumentKind<Args>::named..., false};
    std::size_t next = 0;
    for (std::size_t i = 0; i < sizeof...(Args); ++i)
        indexes[i] = named[i] ? next++ : 0;
    return indexes;
}

//! Registers what the serializer needs to read and write a QList of T, once per type.
template <typename T>
void registerValueType()
{
    if constexpr (IsQList<T>::value) {
        static const bool registered = QJsonSerializer::registerListConverters<typename IsQList<T>::Element>();
        Q_UNUSED(registered);
    }
}

[[noreturn]] PALOMER_EXPORT void throwArgumentError(const char *function, std::size_t index, const QVariant &value);
[[noreturn]] PALOMER_EXPORT void throwArgumentCountError(const char *function, std::size_t expected, const QVariant &value);
[[noreturn]] PALOMER_EXPORT void throwServiceGone();

//! The value of type T that \a value holds or converts to; false when it does not.
template <typename T>
bool fromVariant(const QVariant &value, T &out)
{
    if constexpr (std::is_same_v<T, QVariant>) {
        out = value;
        return true;
    } else if constexpr (IsOptional<T>::value) {
        if (!value.isValid() || value.isNull()) {
            out.reset();
            return true;
        }
        typename IsOptional<T>::Value inner{};
        if (!fromVariant(value, inner))
            return false;
        out = std::move(inner);
        return true;
    } else {
        const QMetaType type = QMetaType::fromType<T>();
        if (value.metaType() == type) {
            out = *static_cast<const T *>(value.constData());
            return true;
        }
        // No value: the null text of a string argument (no item, no header), nothing else.
        if (!value.isValid()) {
            if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, QByteArray>) {
                out = T();
                return true;
            }
            return false;
        }
        QVariant converted = value;
        if (!converted.convert(type))
            return false;
        out = *static_cast<const T *>(converted.constData());
        return true;
    }
}

} // namespace PalomerPrivate

template <typename Signature>
class QRestFunction
{
    static_assert(std::is_function_v<Signature>,
                  "QRestFunction takes a function type: QRestFunction<Result(Arguments...)>");
};

/*!
    A function of a remote service, declared as a member of a QRestService subclass:

    \code
    class UserApi : public QRestService
    {
    public:
        explicit UserApi(const char *baseUrl) : QRestService(baseUrl) {}

        QRestFunction<User(QRestPath<int>)> getUser{this, QRestRequest::GET, "/users/{id}", "getUser", "id"};
        QRestFunction<QList<User>(QRestQuery<QString>)> find{this, QRestRequest::GET, "/users", "find", "name"};
        QRestFunction<User(QRestJsonBody<User>)> create{this, QRestRequest::POST, "/users", "create"};
        QRestFunction<void(QRestPath<int>)> remove{this, QRestRequest::DELETE, "/users/{id}", "remove", "id"};
    };

    api.getUser(7).then([](const User &user) { ... });               // QPromise<User>
    api.invoke("getUser", 7).then([](const QVariant &user) { ... });  // QPromise<QVariant>
    \endcode

    The constructor takes the service, the method, the path template, the name under which
    the service finds the function (null: not registered), then one name for each path, query
    and header argument, in order; names are kept as pointers (string literals).

    Arguments are the typed arguments of <qrestarguments.h>; the call takes their values:
    QRestPath<T>, QRestQuery<T> and QRestHeader<T> a T, QRestJsonBody<T> a T written as JSON,
    QRestBody<QByteArray> bytes, QRestResponseBody<Device> a Device* that receives the body,
    QRestAttribute<Key, T> (QRestTimeout, ...) a T. The result is decoded with the client's
    QRestJson: a gadget, a QList of gadgets, any other type it reads; QByteArray gives the raw
    body, void nothing. A function with a response device answers void or QByteArray (empty).

    A body that cannot be written rejects with the serializer's QJsonSerializationException,
    a reply that cannot be read with its QJsonDeserializationException, a failed call with a
    QRestException. By name, the argument is the value of a function with one argument, a
    QVariantList of the values for several, ignored for none; a value that does not convert
    rejects with std::invalid_argument.

    A copy of the declaration as a plain QRestService::FunctionBase is invoked like the
    declaration: the argument names live in the FunctionBase.
*/
template <typename Result, typename... Args>
class QRestFunction<Result(Args...)> : public QRestService::FunctionBase
{
    static_assert(PalomerPrivate::isResult<Result>,
                  "QRestFunction results are void, QByteArray (the raw body) or a value that QRestJson reads: a "
                  "Q_GADGET, a QList of them, or another type known to QMetaType, by value (no pointers, references "
                  "or QObjects)");
    static_assert((... && PalomerPrivate::ArgumentKind<Args>::supported),
                  "QRestFunction arguments are QRestPath<T>, QRestQuery<T>, QRestHeader<T>, QRestJsonBody<T>, "
                  "QRestBody<T>, QRestResponseBody<Device> or QRestAttribute<Key, T>, with T a value type");
    static_assert((std::size_t(0) + ... + std::size_t(PalomerPrivate::ArgumentKind<Args>::body)) <= 1,
                  "QRestFunction takes one body argument at most");
    static_assert((std::size_t(0) + ... + std::size_t(PalomerPrivate::ArgumentKind<Args>::response)) <= 1,
                  "QRestFunction takes one response device at most");
    static_assert(!(... || PalomerPrivate::ArgumentKind<Args>::response) || std::is_void_v<Result>
                      || std::is_same_v<Result, QByteArray>,
                  "a QRestFunction with a response device answers void or QByteArray: the body goes to the device");

    static constexpr std::size_t nameCount = (std::size_t(0) + ... + std::size_t(PalomerPrivate::ArgumentKind<Args>::named));
    static constexpr std::array<std::size_t, sizeof...(Args)> nameIndex = PalomerPrivate::nameIndexes<Args...>();

    template <typename Arg>
    using ValueOf = typename PalomerPrivate::ArgumentKind<Arg>::Value;

public:
    using ResultType = Result;

    template <typename... Names>
    QRestFunction(QRestService *service, QRestRequest::Method method, const char *path, const char *name,
                  Names... argumentNames)
        : FunctionBase(service, method, path, name, &invokeWithVariant, QList<const char *>{argumentNames...})
    {
        static_assert(sizeof...(Names) == nameCount,
                      "give one name for each path, query and header argument, in order");
        static_assert((... && std::is_convertible_v<Names, const char *>), "argument names are const char *");
        PalomerPrivate::registerValueType<Result>();
        (PalomerPrivate::registerValueType<ValueOf<Args>>(), ...);
    }

    //! Sends one call with the argument values; the promise holds the decoded result.
    QtPromise::QPromise<Result> operator()(const ValueOf<Args> &...values) const
    {
        QRestClient *client = service()->client();
        QtPromise::QPromise<QByteArray> reply = send(*this, client, std::index_sequence_for<Args...>(), values...);
        if constexpr (std::is_void_v<Result>) {
            return reply.then([](const QByteArray &) {});
        } else if constexpr (std::is_same_v<Result, QByteArray>) {
            return reply;
        } else {
            return reply.then([client = QPointer<QRestClient>(client)](const QByteArray &body) {
                if (!client)
                    PalomerPrivate::throwServiceGone();
                return client->json().template fromJson<Result>(body);
            });
        }
    }

    //! As FunctionBase::invoke(): the call with the values that \a arg holds, the result as a QVariant.
    QtPromise::QPromise<QVariant> invoke(const QVariant &arg) const { return invokeWithVariant(*this, arg); }

private:
    // The invoker needs nothing beyond the FunctionBase it is given: a copy sliced off the
    // declaration is called like the declaration.
    static QtPromise::QPromise<QVariant> invokeWithVariant(const FunctionBase &function, QVariant arg)
    {
        try {
            std::tuple<std::decay_t<ValueOf<Args>>...> values;
            unpack(function, arg, values, std::index_sequence_for<Args...>());
            return std::apply(
                [&function](const auto &...value) { return callWithVariantResult(function, value...); }, values);
        } catch (...) {
            return QtPromise::QPromise<QVariant>::reject(std::current_exception());
        }
    }

    template <std::size_t I>
    static const char *argumentName(const FunctionBase &function)
    {
        if constexpr (PalomerPrivate::ArgumentKind<std::tuple_element_t<I, std::tuple<Args...>>>::named)
            return function.argumentNames().value(qsizetype(nameIndex[I]));
        else
            return nullptr;
    }

    // The argument objects live on this frame: request() builds the network request before it returns.
    template <std::size_t... I>
    static QtPromise::QPromise<QByteArray> send(const FunctionBase &function, QRestClient *client,
                                                std::index_sequence<I...>, const ValueOf<Args> &...values)
    {
        try {
            QRestRequest request(function.method(), function.path());
            std::tuple<Args...> arguments{PalomerPrivate::ArgumentKind<Args>::make(argumentName<I>(function), values)...};
            (request.addArgument(static_cast<QRestArg *>(&std::get<I>(arguments))), ...);
            FunctionBase::prepare(function, request);
            return client->request(request);
        } catch (...) {
            return QtPromise::QPromise<QByteArray>::reject(std::current_exception());
        }
    }

    static QtPromise::QPromise<QVariant> callWithVariantResult(const FunctionBase &function,
                                                               const ValueOf<Args> &...values)
    {
        QRestClient *client = function.service()->client();
        QtPromise::QPromise<QByteArray> reply = send(function, client, std::index_sequence_for<Args...>(), values...);
        if constexpr (std::is_void_v<Result>) {
            return reply.then([](const QByteArray &) { return QVariant(); });
        } else if constexpr (std::is_same_v<Result, QByteArray>) {
            return reply.then([](const QByteArray &body) { return QVariant(body); });
        } else {
            return reply.then([client = QPointer<QRestClient>(client)](const QByteArray &body) {
                if (!client)
                    PalomerPrivate::throwServiceGone();
                return client->json().fromJson(body, QMetaType::fromType<Result>());
            });
        }
    }

    template <typename Tuple, std::size_t... I>
    static void unpack(const FunctionBase &function, const QVariant &arg, Tuple &values, std::index_sequence<I...>)
    {
        const char *name = function.name();
        if constexpr (sizeof...(Args) == 1) {
            if (!PalomerPrivate::fromVariant(arg, std::get<0>(values)))
                PalomerPrivate::throwArgumentError(name, 0, arg);
        } else if constexpr (sizeof...(Args) > 1) {
            if (arg.metaType() != QMetaType::fromType<QVariantList>())
                PalomerPrivate::throwArgumentCountError(name, sizeof...(Args), arg);
            const QVariantList list = arg.toList();
            if (std::size_t(list.size()) != sizeof...(Args))
                PalomerPrivate::throwArgumentCountError(name, sizeof...(Args), arg);
            ((PalomerPrivate::fromVariant(list.at(qsizetype(I)), std::get<I>(values))
                      ? void()
                      : PalomerPrivate::throwArgumentError(name, I, list.at(qsizetype(I)))),
             ...);
        } else {
            Q_UNUSED(name);
            Q_UNUSED(arg);
            Q_UNUSED(values);
        }
    }
};

#endif // QRESTFUNCTION_H
