// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "limiteddevice_p.h"

// Collects written bytes in memory up to a fixed limit and offers nothing to read.
LimitedDevice::LimitedDevice(qint64 limit)
    : limit(limit)
{
}

qint64 LimitedDevice::readData(char *, qint64)
{
    return -1;
}

qint64 LimitedDevice::writeData(const char *bytes, qint64 size)
{
    // With limit 10 and 8 bytes held, a write of 5 stores 2 and returns 2; the next write fails.
    const qint64 room = qMin(size, limit - qint64(data.size()));
    if (room <= 0) {
        setErrorString(QStringLiteral("device full"));
        return -1;
    }
    data.append(bytes, room);
    return room;
}
