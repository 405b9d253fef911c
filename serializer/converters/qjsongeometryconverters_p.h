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

namespace QJsonGeometry {

// Qt's own name of the type; empty for an id that names no type (QMetaType(id) would warn).
inline QByteArray registeredTypeName(int typeId)
{
    if (!QMetaType::isRegistered(typeId))
        return {};
    return QByteArray(QMetaType(typeId).name());
}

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
