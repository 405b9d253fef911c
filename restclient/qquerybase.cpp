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
    // Encoded here, "+" and "%" included: QUrlQuery takes "%41" as an escape and leaves "+",
    // which servers read as a blank, as it is.
    request.url_query().addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(name))),
                                     QString::fromLatin1(QUrl::toPercentEncoding(value)));
}
