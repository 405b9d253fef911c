// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef KORVEXREGISTERTYPES_H
#define KORVEXREGISTERTYPES_H

#include <korvex_export.h>

/*!
    Registers with Qt's meta-type system the conversions between QVariantList and the lists,
    stacks, queues and sets, and between QVariantMap and the QString-keyed maps, hashes,
    multi-maps and multi-hashes of the library's built-in element types.

    The library hands this function to qAddPreRoutine() while it loads, so it runs when the
    core application object is constructed (at once if one exists already). Only the first
    call registers anything; a program without a core application object calls it itself.

    \code
    int main()
    {
        korvexRegisterTypes(); // no QCoreApplication in this tool
        QJsonSerializer serializer;
        const auto list = serializer.deserialize<QList<int>>(QJsonArray{1, 2, 3});
    }
    \endcode
*/
KORVEX_EXPORT void korvexRegisterTypes();

#endif // KORVEXREGISTERTYPES_H
