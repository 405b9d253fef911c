// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QBODYBASE_H
#define QBODYBASE_H

#include <qrestarg.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qhash.h>
#include <QtCore/qvariant.h>

/*!
    A body argument. toBody() gives the body, encoded with the client's QRestJson where it is
    JSON, and may add headers such as a content type. A body with a name becomes one part of a
    multipart body (its headers go to the part); without a name it is the request's body (its
    headers go to the request). A null body sets nothing.

    A QObject pointer as body (a QIODevice, say) also gives each of the object's dynamic
    properties as a header.
*/
class PALOMER_EXPORT QBodyBase : public QRestArg
{
public:
    explicit QBodyBase(const char *name = nullptr);
    ~QBodyBase() override;
    QBodyBase(const QBodyBase &) = default;
    QBodyBase(QBodyBase &&) = default;
    QBodyBase &operator=(const QBodyBase &) = default;
    QBodyBase &operator=(QBodyBase &&) = default;

    using QRestArg::apply;
    void apply(QRestJson &json, QRestRequest &request) const override;
    virtual QVariant toBody(QRestJson &json, QHash<const char *, QByteArray> &headers) const = 0;

private:
    const char *name;
};

#endif // QBODYBASE_H
