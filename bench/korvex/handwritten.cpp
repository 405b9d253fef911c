// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "handwritten.h"

#include <QtCore/qjsonobject.h>

namespace HandWritten {

// Converts lists of orders to a QJsonArray and back, with one small function per type and
// direction. The list function calls the one for an order, which calls those for its address and
// line items; reading walks the same tree. Nothing is shared between calls. The keys are spelled
// out separately in both directions, so a renamed or added field must be changed in both. They
// must also match the property names in orders.h, because main.cpp compares this JSON with
// Korvex's and stops if they differ.
static QJsonObject toJson(const Address &address)
{
    return QJsonObject{{QLatin1String("street"), address.street},
                       {QLatin1String("city"), address.city},
                       {QLatin1String("zip"), address.zip}};
}

static QJsonObject toJson(const LineItem &item)
{
    return QJsonObject{{QLatin1String("sku"), item.sku},
                       {QLatin1String("quantity"), item.quantity},
                       {QLatin1String("price"), item.price}};
}

static QJsonObject toJson(const Order &order)
{
    QJsonArray tags;
    for (int tag : order.tags)
        tags.append(tag);
    QJsonArray items;
    for (const auto &item : order.items)
        items.append(toJson(item));
    // JSON has neither enums nor dates, so the status goes out as its number (Delivered becomes 2)
    // and the time as ISO text with milliseconds. orderFromJson undoes both.
    return QJsonObject{{QLatin1String("id"), order.id},
                       {QLatin1String("customer"), order.customer},
                       {QLatin1String("total"), order.total},
                       {QLatin1String("paid"), order.paid},
                       {QLatin1String("status"), int(order.status)},
                       {QLatin1String("created"), order.created.toString(Qt::ISODateWithMs)},
                       {QLatin1String("tags"), tags},
                       {QLatin1String("address"), toJson(order.address)},
                       {QLatin1String("items"), items}};
}

QJsonArray toJson(const QList<Order> &orders)
{
    QJsonArray array;
    for (const auto &order : orders)
        array.append(toJson(order));
    return array;
}

static Address addressFromJson(const QJsonObject &object)
{
    // The values fill the members of Address in declaration order. All three are strings, so
    // reordering them in the class would swap them without a compile error.
    return {object.value(QLatin1String("street")).toString(), object.value(QLatin1String("city")).toString(),
            object.value(QLatin1String("zip")).toString()};
}

static LineItem itemFromJson(const QJsonObject &object)
{
    return {object.value(QLatin1String("sku")).toString(), object.value(QLatin1String("quantity")).toInt(),
            object.value(QLatin1String("price")).toDouble()};
}

static Order orderFromJson(const QJsonObject &object)
{
    // Nothing here reports an error: a missing key or a value of the wrong type reads as 0, false,
    // an empty string or an empty list.
    Order order;
    order.id = object.value(QLatin1String("id")).toInt();
    order.customer = object.value(QLatin1String("customer")).toString();
    order.total = object.value(QLatin1String("total")).toDouble();
    order.paid = object.value(QLatin1String("paid")).toBool();
    order.status = Order::Status(object.value(QLatin1String("status")).toInt());
    order.created = QDateTime::fromString(object.value(QLatin1String("created")).toString(), Qt::ISODateWithMs);
    const QJsonArray tags = object.value(QLatin1String("tags")).toArray();
    order.tags.reserve(tags.size());
    for (const auto &tag : tags)
        order.tags.append(tag.toInt());
    order.address = addressFromJson(object.value(QLatin1String("address")).toObject());
    const QJsonArray items = object.value(QLatin1String("items")).toArray();
    order.items.reserve(items.size());
    for (const auto &item : items)
        order.items.append(itemFromJson(item.toObject()));
    return order;
}

QList<Order> fromJson(const QJsonArray &array)
{
    QList<Order> orders;
    orders.reserve(array.size());
    for (const auto &value : array)
        orders.append(orderFromJson(value.toObject()));
    return orders;
}

} // namespace HandWritten
