// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qrestarg.h"

QRestArg::QRestArg() = default;

QRestArg::~QRestArg() = default;

void QRestArg::apply(QRestRequest &) const
{
}

void QRestArg::apply(QRestJson &, QRestRequest &request) const
{
    // Dispatches virtually, so a subclass that needs no JSON can override just the one-argument
    // overload.
    apply(request);
}
