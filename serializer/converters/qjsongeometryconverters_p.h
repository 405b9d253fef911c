// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONGEOMETRYCONVERTERS_P_H
#define QJSONGEOMETRYCONVERTERS_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Korvex API. It is shared by the geometry converters'
// sources and may change without notice.
//

#include <QtCore/qjsonobject.h>
#include <QtCore/qmetatype.h>

#include "qjsontypeargument_p.h"

namespace QJsonGeometry {

using KorvexPrivate::registeredTypeName;

inline QByteArray invalidMetaTypeMessage(int typeId)
{
    return "Invalid metatype: " + registeredTypeName(typeId);
}

// Exactly the two keys, compared case-sensitively.
inline bool hasExactKeys(const QJsonObject &object, QLatin1String first, QLatin1String second)
{
    return object.size() == 2 && object.contains(first) && object.contains(second);
}

} // namespace QJsonGeometry

#endif // QJSONGEOMETRYCONVERTERS_P_H
