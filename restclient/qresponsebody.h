// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QRESPONSEBODY_H
#define QRESPONSEBODY_H

#include <qrestarg.h>

class QIODevice;

/*!
    The device that receives the response body (QRestRequest::setResponseBody() without resume).
    The device stays the caller's and must not be null.
*/
class PALOMER_EXPORT QResponseBody : public QRestArg
{
public:
    explicit QResponseBody(QIODevice *device);
    ~QResponseBody() override;
    QResponseBody(const QResponseBody &) = default;
    QResponseBody(QResponseBody &&) = default;
    QResponseBody &operator=(const QResponseBody &) = default;
    QResponseBody &operator=(QResponseBody &&) = default;

    using QRestArg::apply;
    void apply(QRestRequest &request) const override;

private:
    QIODevice *device;
};

#endif // QRESPONSEBODY_H
