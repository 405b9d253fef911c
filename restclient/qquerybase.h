// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QQUERYBASE_H
#define QQUERYBASE_H

#include <qrestarg.h>

#include <QtCore/qstring.h>

/*!
    A query item: a null value adds nothing, an empty one an item with an empty value.

    Name and value are data: they are percent-encoded whole ("+" as %2B, "%" as %25, "&", "=",
    "#" and blanks too), so the server decodes exactly the text given.

    The name is stored, not copied: it must outlive the argument (a string literal in practice).
*/
class PALOMER_EXPORT QQueryBase : public QRestArg
{
public:
    QQueryBase(const char *name, QString value);
    ~QQueryBase() override;
    QQueryBase(const QQueryBase &) = default;
    QQueryBase(QQueryBase &&) = default;
    QQueryBase &operator=(const QQueryBase &) = default;
    QQueryBase &operator=(QQueryBase &&) = default;

    using QRestArg::apply;
    void apply(QRestRequest &request) const override;

private:
    const char *name;
    QString value;
};

#endif // QQUERYBASE_H
