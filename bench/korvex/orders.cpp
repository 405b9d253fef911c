// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "orders.h"

// Builds the test orders purely from their index, without random numbers or the current time, so
// equal counts give equal data in each run. The remainders with different divisors vary the
// fields.
QList<Order> makeOrders(int count)
{
    static const QString cities[] = {QStringLiteral("Lyon"), QStringLiteral("Graz"), QStringLiteral("Porto"),
                                     QStringLiteral("Tartu")};
    const QDateTime start(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);

    QList<Order> orders;
    orders.reserve(count);
    for (int i = 0; i < count; ++i) {
        Order order;
        order.id = i;
        order.customer = QStringLiteral("Customer %1").arg(i);
        order.paid = i % 3 == 0;
        order.status = Order::Status(i % 4);
        // Order 1500 lies 55500 s and 500 ms after the start, at 23:25:00.500.
        order.created = start.addSecs(i * 37).addMSecs(i % 1000);
        order.tags = {i % 7, i % 11, i % 13};
        order.address = {QStringLiteral("%1 Harbour Street").arg(i % 200), cities[i % 4],
                         QStringLiteral("%1").arg(10000 + i % 9000)};
        for (int j = 0; j < 5; ++j) {
            // For i = 1 and j = 2 this is 4 pieces at 2.25, adding 9 to the total. Multiples of
            // 0.25 are exact in binary, so sums compare equal after a round trip.
            LineItem item{QStringLiteral("SKU-%1-%2").arg(i).arg(j), 1 + (i + j) % 9, 0.25 * ((i * 7 + j) % 400)};
            order.total += item.quantity * item.price;
            order.items.append(item);
        }
        orders.append(order);
    }
    return orders;
}
