// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qpathbase.h"
#include "qrestrequest.h"

QPathBase::QPathBase(const char *name, QString value)
    : name(name),
      value(std::move(value))
{
}

QPathBase::~QPathBase() = default;

void QPathBase::apply(QRestRequest &request) const
{
    QString path = request.url().path(QUrl::FullyDecoded);
    path.replace(QLatin1Char('{') + QString::fromUtf8(name) + QLatin1Char('}'), value);
    request.setUrlPath(path);
    request.redactPathParameter(name);
}
