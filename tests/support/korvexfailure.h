// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef KORVEXFAILURE_H
#define KORVEXFAILURE_H

// Catching a serializer failure in a test: the Korvex tests and the REST tests that reach the
// serializer through their JSON codec. Needs Korvex and Qt Core only.

#include <qjsonserializerexception.h>

#include <QtCore/qbytearray.h>

#include <utility>

namespace KorvexTest {

using Trace = QJsonSerializerException::PropertyTrace;

// What a call threw. A call that throws nothing gives thrown == false and the message
// "no exception", so comparing it with an expected failure message fails visibly.
struct Failure
{
    bool thrown = false;
    QByteArray message = QByteArrayLiteral("no exception");
    Trace trace;
};

template <typename Call>
Failure failureOf(Call &&call)
{
    try {
        std::forward<Call>(call)();
    } catch (const QJsonSerializerException &e) {
        return {true, e.message(), e.propertyTrace()};
    }
    return {};
}

// The message of what the call threw, or "no exception".
template <typename Call>
QByteArray messageOf(Call &&call)
{
    return failureOf(std::forward<Call>(call)).message;
}

} // namespace KorvexTest

#endif // KORVEXFAILURE_H
