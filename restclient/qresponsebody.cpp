// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qresponsebody.h"
#include "qrestrequest.h"

QResponseBody::QResponseBody(QIODevice *device)
    : device(device)
{
}

QResponseBody::~QResponseBody() = default;

void QResponseBody::apply(QRestRequest &request) const
{
    // The client later opens the device if it is closed, and closes it when the reply finishes.
    request.setResponseBody(device, false);
}
