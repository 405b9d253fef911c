// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONSERIALIZEREXCEPTION_P_H
#define QJSONSERIALIZEREXCEPTION_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Korvex API. It exists for the convenience of the
// library's own sources and may change from version to version without notice.
//

#include "qjsonserializerexception.h"

class QJsonSerializationExceptionPrivate
{
public:
    explicit QJsonSerializationExceptionPrivate(const QByteArray &message);

    const QByteArray message;
    const QJsonSerializerException::PropertyTrace propertyTrace;
    const QByteArray whatText;
};

#endif // QJSONSERIALIZEREXCEPTION_P_H
