// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "velmora.h"

#include <standinreport.h>

#include <QtQml/QQmlEngine>

void Velmora::init(QQmlEngine &engine)
{
    // The real component registers its QML types here; the stand-in only
    // tells the tests that it was called.
    Q_UNUSED(engine)
    StandIn::report(QStringLiteral("velmora.init"));
}
