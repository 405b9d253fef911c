// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef VELMORA_H
#define VELMORA_H

#include "velmora_global.h"

class QQmlEngine;

// Stand-in for the Velmora component, which sets up its part of the engine.
class VELMORA_EXPORT Velmora
{
public:
    static void init(QQmlEngine &engine);
};

#endif // VELMORA_H
