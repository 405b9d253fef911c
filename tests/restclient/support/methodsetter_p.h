// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef METHODSETTER_P_H
#define METHODSETTER_P_H

//
//  W A R N I N G
//  -------------
//
// A helper of the REST client tests, not part of any library.
//

#include <qrestinterceptor.h>
#include <qrestrequest.h>

#include <QtNetwork/qnetworkrequest.h>

// Puts a method number into the request, as no description can hold an unknown one.
class MethodSetter : public QRestInterceptor
{
public:
    explicit MethodSetter(int method) : method(method) {}
    QtPromise::QPromise<QNetworkReply *> intercept(QNetworkRequest &request) override
    {
        request.setAttribute(AttributeMethod, method);
        return processNext(request);
    }
    int method;
};

#endif // METHODSETTER_P_H
