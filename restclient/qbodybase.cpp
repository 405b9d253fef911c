// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qbodybase.h"
#include "qrestrequest.h"
#include "qrestrequest_p.h"

// Turns a body argument into a request body or, when it has a name, a multipart part, collecting
// headers from toBody() and from the body object's dynamic properties before handing everything to
// the request in one call.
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
    // Returning here also drops the headers collected so far.
    if (QRestRequestPrivate::isNullBody(body))
        return;
    // A part's headers never reach the request's own, where toRequest() checks them.
    if (name) {
        for (auto it = headers.cbegin(), end = headers.cend(); it != end; ++it)
            QRestRequestPrivate::checkHeader(QByteArray(it.key()), it.value(), "part header");
    }
    request.setBody(name ? QByteArray(name) : QByteArray(), headers, body);
}
