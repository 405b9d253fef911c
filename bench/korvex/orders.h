// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef ORDERS_H
#define ORDERS_H

#include <QtCore/qdatetime.h>
#include <QtCore/qlist.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qstring.h>

// Defines the data that all the compared implementations convert: an order with one address and a
// list of line items, as plain value classes. The properties expose the fields to code that works
// through Qt's meta-object system, and their names are also the JSON keys in the hand-written
// code.
class Address
{
    Q_GADGET
    Q_PROPERTY(QString street MEMBER street)
    Q_PROPERTY(QString city MEMBER city)
    Q_PROPERTY(QString zip MEMBER zip)

public:
    QString street;
    QString city;
    QString zip;

    friend bool operator==(const Address &, const Address &) = default;
};

class LineItem
{
    Q_GADGET
    Q_PROPERTY(QString sku MEMBER sku)
    Q_PROPERTY(int quantity MEMBER quantity)
    Q_PROPERTY(double price MEMBER price)

public:
    QString sku;
    int quantity = 0;
    double price = 0;

    friend bool operator==(const LineItem &, const LineItem &) = default;
};

class Order
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id)
    Q_PROPERTY(QString customer MEMBER customer)
    Q_PROPERTY(double total MEMBER total)
    Q_PROPERTY(bool paid MEMBER paid)
    Q_PROPERTY(Order::Status status MEMBER status)
    Q_PROPERTY(QDateTime created MEMBER created)
    Q_PROPERTY(QList<int> tags MEMBER tags)
    Q_PROPERTY(Address address MEMBER address)
    Q_PROPERTY(QList<LineItem> items MEMBER items)

public:
    // These numbers end up in the JSON, and makeOrders casts 0 to 3 to this type, so reordering
    // the values changes the output.
    enum Status { Open, Shipped, Delivered, Cancelled };
    Q_ENUM(Status)

    int id = 0;
    QString customer;
    // makeOrders adds to this without setting it first, so it must start at 0.
    double total = 0;
    bool paid = false;
    Status status = Open;
    QDateTime created;
    QList<int> tags;
    Address address;
    QList<LineItem> items;

    // Compares member by member, including the address and each item, so a field lost in a round
    // trip shows up in main.cpp's check.
    friend bool operator==(const Order &, const Order &) = default;
};

QList<Order> makeOrders(int count);

#endif // ORDERS_H
