// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef NLOHMANNORDERS_H
#define NLOHMANNORDERS_H

#include "orders.h"

#include <string>

// The same data through nlohmann/json and its type macros, on the same Qt types.
namespace Nlohmann {
std::string toText(const QList<Order> &orders);
QList<Order> fromText(const std::string &text);
}

#endif // NLOHMANNORDERS_H
