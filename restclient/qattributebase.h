// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QATTRIBUTEBASE_H
#define QATTRIBUTEBASE_H

#include <qrestarg.h>
#include <qrestrequest.h>

#include <QtCore/qvariant.h>

/*!
    Holds the value of a per-call setting; a subclass names the setting and calls applyAttr()
    from its apply(). QRestAttribute of <qrestarguments.h> is the typed form.
*/
class PALOMER_EXPORT QAttributeBase : public QRestArg
{
public:
    explicit QAttributeBase(const QVariant &value);
    ~QAttributeBase() override;
    QAttributeBase(const QAttributeBase &) = default;
    QAttributeBase(QAttributeBase &&) = default;
    QAttributeBase &operator=(const QAttributeBase &) = default;
    QAttributeBase &operator=(QAttributeBase &&) = default;

protected:
    void applyAttr(QRestRequest::Attribute attribute, QRestRequest &request) const;

private:
    QVariant value;
};

#endif // QATTRIBUTEBASE_H
