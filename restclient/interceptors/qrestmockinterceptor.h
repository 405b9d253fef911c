// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QRESTMOCKINTERCEPTOR_H
#define QRESTMOCKINTERCEPTOR_H

#include <qrestinterceptor.h>

#include <QtNetwork/qnetworkreply.h>

class QFile;

/*!
    Answers a request from a local file when one exists: for the URL path "/users/7" the file
    "restful/users/7" below the current directory. Without such a file the request goes on
    down the chain. A path that would lead outside "restful" ("../", also percent-encoded) has
    no mock file.

    \code
    client.addInterceptor(new QRestMockInterceptor);   // add it last: it is reached first
    // GET /users/7 now resolves with the bytes of restful/users/7, if that file exists
    \endcode

    A mocked request reaches nothing after this interceptor: no time-out, log or response
    device. Its reply is a MockReply.
*/
class PALOMER_EXPORT QRestMockInterceptor : public QRestInterceptor
{
    Q_OBJECT

public:
    Q_INVOKABLE QRestMockInterceptor();
    ~QRestMockInterceptor() override;

protected:
    QtPromise::QPromise<QNetworkReply *> intercept(QNetworkRequest &request) override;
};

/*!
    The reply of a mocked request: no URL, request, status or headers, no error, and a body read
    from an open file. It owns the file, which is closed and deleted with it. It emits neither
    readyRead() nor finished(), isFinished() stays false, and abort() does nothing.
*/
class PALOMER_EXPORT MockReply : public QNetworkReply
{
public:
    //! Takes \a file, opened for reading, and opens the reply read-only.
    explicit MockReply(QFile *file);
    ~MockReply() override;

    void abort() override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    QFile *file;
};

#endif // QRESTMOCKINTERCEPTOR_H
