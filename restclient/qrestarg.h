// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QRESTARG_H
#define QRESTARG_H

#include <palomer_export.h>

class QRestJson;
class QRestRequest;

/*!
    An argument of a request: it applies itself to the request when QRestRequest::toRequest()
    runs, once, in the order in which the arguments were added.

    Derive from it for arguments of your own and add them with QRestRequest::addArgument().
    The typed arguments of <qrestarguments.h> cover path, query, header, body, response-body
    and attribute arguments.
*/
class PALOMER_EXPORT QRestArg
{
public:
    QRestArg();
    virtual ~QRestArg();
    QRestArg(const QRestArg &) = default;
    QRestArg(QRestArg &&) = default;
    QRestArg &operator=(const QRestArg &) = default;
    QRestArg &operator=(QRestArg &&) = default;

    //! Does nothing.
    virtual void apply(QRestRequest &request) const;
    //! Calls apply(request); body arguments override it to encode with \a json.
    virtual void apply(QRestJson &json, QRestRequest &request) const;
};

#endif // QRESTARG_H
