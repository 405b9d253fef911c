// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QARN_GUI_GLOBAL_H
#define QARN_GUI_GLOBAL_H

#include <QtCore/qglobal.h>

#if defined(QARN_GUI_BUILD)
#  define QARN_GUI_EXPORT Q_DECL_EXPORT
#else
#  define QARN_GUI_EXPORT Q_DECL_IMPORT
#endif

#endif // QARN_GUI_GLOBAL_H
