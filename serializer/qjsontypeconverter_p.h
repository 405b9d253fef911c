// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONTYPECONVERTER_P_H
#define QJSONTYPECONVERTER_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Korvex API. It exists for the convenience of the
// library's own sources and may change from version to version without notice.
//

#include <QtCore/qglobal.h>

class QJsonTypeConverterPrivate
{
public:
    int priority = 0;
};

#endif // QJSONTYPECONVERTER_P_H
