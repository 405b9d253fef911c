// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qreststathelper.h"

QRestStatHelper::QRestStatHelper(QObject *parent)
    : QObject(parent)
{
}

QRestStatHelper::~QRestStatHelper() = default;
