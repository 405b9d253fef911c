// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qquerybase.h"
#include "qrestrequest.h"

QQueryBase::QQueryBase(const char *name, QString value)
    : name(name),
      value(std::move(value))
{
}

QQueryBase::~QQueryBase() = default;

void QQueryBase::apply(QRestRequest &request) const
{
    if (value.isNull())
        return;
    request.url_query().addQueryItem(QString::fromUtf8(name), value);
}
