// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef HANDWRITTEN_H
#define HANDWRITTEN_H

#include "orders.h"

#include <QtCore/qjsonarray.h>

// What a Qt developer writes without a library: QJsonObject code for exactly these types.
namespace HandWritten {
QJsonArray toJson(const QList<Order> &orders);
QList<Order> fromJson(const QJsonArray &array);
}

#endif // HANDWRITTEN_H
