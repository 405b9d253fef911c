// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qheaderbase.h"
#include "qrestrequest.h"

// Writes one header to the request, skipping a null value; an empty but non-null string still sets
// the header.
QHeaderBase::QHeaderBase(const char *name, QString value)
    : name(name),
      value(std::move(value))
{
}

QHeaderBase::~QHeaderBase() = default;

void QHeaderBase::apply(QRestRequest &request) const
{
    if (value.isNull())
        return;
    request.setHeader(name, value.toUtf8());
}
