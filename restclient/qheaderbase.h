// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QHEADERBASE_H
#define QHEADERBASE_H

#include <qrestarg.h>

#include <QtCore/qstring.h>

/*!
    A request header under the name pointer, the value as UTF-8; a null value adds nothing.

    The name is stored, not copied: it must outlive the argument (a string literal in practice).
    A name that is no RFC 7230 token or a value with CR, LF or NUL is never sent: toRequest()
    throws, and QRestClient::request() rejects, a QRestException with
    QNetworkReply::ProtocolInvalidOperationError that names the header. The same holds for
    headers from any other source (setHeader(), base headers, device properties).
*/
class PALOMER_EXPORT QHeaderBase : public QRestArg
{
public:
    QHeaderBase(const char *name, QString value);
    ~QHeaderBase() override;
    QHeaderBase(const QHeaderBase &) = default;
    QHeaderBase(QHeaderBase &&) = default;
    QHeaderBase &operator=(const QHeaderBase &) = default;
    QHeaderBase &operator=(QHeaderBase &&) = default;

    using QRestArg::apply;
    void apply(QRestRequest &request) const override;

private:
    const char *name;
    QString value;
};

#endif // QHEADERBASE_H
