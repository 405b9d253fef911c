// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef VELMORA_GLOBAL_H
#define VELMORA_GLOBAL_H

#include <QtCore/qglobal.h>

#if defined(VELMORA_BUILD)
#  define VELMORA_EXPORT Q_DECL_EXPORT
#else
#  define VELMORA_EXPORT Q_DECL_IMPORT
#endif

#endif // VELMORA_GLOBAL_H
