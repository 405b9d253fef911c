// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qpathbase.h"
#include "qrestrequest.h"
#include "qrestrequest_p.h"

// Fills a named placeholder in the request's path, then marks the same name for redaction so that
// log lines hide its value.
QPathBase::QPathBase(const char *name, QString value)
    : name(name),
      value(std::move(value))
{
}

QPathBase::~QPathBase() = default;

void QPathBase::apply(QRestRequest &request) const
{
    QRestRequestPrivate::fillPathParameter(request, name, value);
    request.redactPathParameter(name);
}
