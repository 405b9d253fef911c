// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qbodybase.h"
#include "qrestrequest.h"
#include "qrestrequest_p.h"

QBodyBase::QBodyBase(const char *name)
    : name(name)
{
}

QBodyBase::~QBodyBase() = default;

void QBodyBase::apply(QRestJson &json, QRestRequest &request) const
{
    QHash<const char *, QByteArray> headers;
    const QVariant body = toBody(json, headers);
    if (body.metaType().flags() & QMetaType::PointerToQObject)
        QRestRequestPrivate::addDynamicProperties(headers, body.value<QObject *>());
    if (QRestRequestPrivate::isNullBody(body))
        return;
    request.setBody(name ? QByteArray(name) : QByteArray(), headers, body);
}
