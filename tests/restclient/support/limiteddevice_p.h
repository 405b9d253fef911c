// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef LIMITEDDEVICE_P_H
#define LIMITEDDEVICE_P_H

//
//  W A R N I N G
//  -------------
//
// A helper of the REST client tests, not part of any library.
//

#include <QtCore/qbytearray.h>
#include <QtCore/qiodevice.h>

// Takes at most limit bytes, then refuses every write with the error "device full", as a full
// disk would.
class LimitedDevice : public QIODevice
{
public:
    explicit LimitedDevice(qint64 limit);

    QByteArray data;

protected:
    qint64 readData(char *, qint64) override;
    qint64 writeData(const char *bytes, qint64 size) override;

private:
    qint64 limit;
};

#endif // LIMITEDDEVICE_P_H
