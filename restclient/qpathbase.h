// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QPATHBASE_H
#define QPATHBASE_H

#include <qrestarg.h>

#include <QtCore/qstring.h>

/*!
    A path parameter: replaces every "{name}" of the path template by the value (a null value
    by nothing) and redacts the parameter in log lines.

    The value is data for one segment: it is percent-encoded whole, "/" as %2F, "?", "#", "%"
    and the braces included, so "a/b" stays one segment and a value never becomes a placeholder
    for a later parameter. A value of "." or ".." is refused: the call is rejected with a
    QRestException (QNetworkReply::ProtocolInvalidOperationError) before anything is sent.

    The name is stored, not copied: it must outlive the argument (a string literal in practice).
*/
class PALOMER_EXPORT QPathBase : public QRestArg
{
public:
    QPathBase(const char *name, QString value);
    ~QPathBase() override;
    QPathBase(const QPathBase &) = default;
    QPathBase(QPathBase &&) = default;
    QPathBase &operator=(const QPathBase &) = default;
    QPathBase &operator=(QPathBase &&) = default;

    using QRestArg::apply;
    void apply(QRestRequest &request) const override;

private:
    const char *name;
    QString value;
};

#endif // QPATHBASE_H
