// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QTPROMISE_QPROMISEEXCEPTIONS_H
#define QTPROMISE_QPROMISEEXCEPTIONS_H

#include <QtCore/QException>

namespace QtPromise {

// A promise that did not settle within the time given to timeout().
class QPromiseTimeoutException : public QException
{
public:
    const char *what() const noexcept override { return "promise timed out"; }
    void raise() const override { throw *this; }
    QPromiseTimeoutException *clone() const override { return new QPromiseTimeoutException(*this); }
};

// A promise rejected without a reason.
class QPromiseUndefinedException : public QException
{
public:
    const char *what() const noexcept override { return "promise rejected without a reason"; }
    void raise() const override { throw *this; }
    QPromiseUndefinedException *clone() const override { return new QPromiseUndefinedException(*this); }
};

} // namespace QtPromise

#endif // QTPROMISE_QPROMISEEXCEPTIONS_H
