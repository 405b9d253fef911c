// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "nlohmannorders.h"

#include <nlohmann/json.hpp>

// Gives nlohmann/json conversions for the Qt types and the order classes, and uses them to turn a
// list of orders into text and back. The library finds to_json and from_json through the namespace
// of their argument, which is why they stand in Qt's namespace. Converting a list calls the
// conversion of its elements, and so on down to strings and numbers.
QT_BEGIN_NAMESPACE

void to_json(nlohmann::json &json, const QString &text)
{
    json = text.toStdString();
}

void from_json(const nlohmann::json &json, QString &text)
{
    // get_ref throws if the JSON value is not a string.
    text = QString::fromStdString(json.get_ref<const std::string &>());
}

void to_json(nlohmann::json &json, const QDateTime &time)
{
    json = time.toString(Qt::ISODateWithMs).toStdString();
}

void from_json(const nlohmann::json &json, QDateTime &time)
{
    time = QDateTime::fromString(QString::fromStdString(json.get_ref<const std::string &>()), Qt::ISODateWithMs);
}

template <typename T>
void to_json(nlohmann::json &json, const QList<T> &list)
{
    // Without this an empty list would be written as null instead of [].
    json = nlohmann::json::array();
    for (const auto &value : list)
        json.push_back(value);
}

template <typename T>
void from_json(const nlohmann::json &json, QList<T> &list)
{
    list.clear();
    list.reserve(qsizetype(json.size()));
    for (const auto &value : json)
        list.append(value.template get<T>());
}

// The generated readers throw when a key is missing.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Address, street, city, zip)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(LineItem, sku, quantity, price)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Order, id, customer, total, paid, status, created, tags, address, items)

QT_END_NAMESPACE

namespace Nlohmann {

std::string toText(const QList<Order> &orders)
{
    return nlohmann::json(orders).dump();
}

QList<Order> fromText(const std::string &text)
{
    return nlohmann::json::parse(text).get<QList<Order>>();
}

} // namespace Nlohmann
