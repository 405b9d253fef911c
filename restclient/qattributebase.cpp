// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qattributebase.h"

// Keeps one setting's value as a QVariant until a subclass has it written to a request under the
// attribute it names.
QAttributeBase::QAttributeBase(const QVariant &value)
    : value(value)
{
}

QAttributeBase::~QAttributeBase() = default;

void QAttributeBase::applyAttr(QRestRequest::Attribute attribute, QRestRequest &request) const
{
    request.setAttribute(attribute, value);
}
