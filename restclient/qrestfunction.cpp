// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qrestfunction.h"

#include <string>

namespace PalomerPrivate {

namespace {

std::string functionName(const char *function)
{
    // An unregistered function has a null name, from which std::string must not be built.
    return function ? std::string(function) : std::string("<unnamed>");
}

std::string typeName(const QVariant &value)
{
    // For an invalid QVariant, name() would be null.
    return value.isValid() ? std::string(value.metaType().name()) : std::string("<invalid>");
}

} // namespace

void throwArgumentError(const char *function, std::size_t index, const QVariant &value)
{
    // The index counts from 0, as in "argument 0 of getUser cannot be taken from a QString";
    // invokeWithVariant() catches this and rejects its promise.
    throw std::invalid_argument("argument " + std::to_string(index) + " of " + functionName(function)
                                + " cannot be taken from a " + typeName(value));
}

void throwArgumentCountError(const char *function, std::size_t expected, const QVariant &value)
{
    throw std::invalid_argument(functionName(function) + " takes a QVariantList of " + std::to_string(expected)
                                + " values, not a " + typeName(value));
}

void throwServiceGone()
{
    // Thrown inside a then() handler, so it reaches the caller as a rejected promise.
    throw std::runtime_error("service destroyed");
}

} // namespace PalomerPrivate
