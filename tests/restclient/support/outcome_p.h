// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef OUTCOME_P_H
#define OUTCOME_P_H

//
//  W A R N I N G
//  -------------
//
// A helper of the REST client tests, not part of any library.
//

#include <qjsondeserializationexception.h>
#include <qjsonserializationexception.h>
#include <qrestexception.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qvariant.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtPromise>
#include <QtTest/qtest.h>

#include <memory>
#include <stdexcept>
#include <type_traits>

// What a promise came to, filled in by watch() when it settles.
//
//     const Outcome outcome = settle(client.request(request));
//     QVERIFY(outcome.settled);
//     QCOMPARE(outcome.code, int(QNetworkReply::ContentNotFoundError));
//
//     const auto later = watch(send(retry, request));   // a chain's QPromise<QNetworkReply *>
//     QTRY_VERIFY(later->settled);
struct Outcome
{
    bool settled = false;
    bool fulfilled = false;
    bool rejected = false;
    QVariant value;                 // the value it was fulfilled with
    QByteArray body;                // the same, for a QPromise<QByteArray>
    QNetworkReply *reply = nullptr; // the same, for a QPromise<QNetworkReply *>
    QByteArray errorType;           // the class of the rejection: "QRestException", "std::runtime_error", ...
    QByteArray what;                // its what()
    int code = -1;                  // a QRestException's code
    QByteArray message;             // a QRestException's message
};

template <typename T>
std::shared_ptr<Outcome> watch(const QtPromise::QPromise<T> &promise)
{
    auto outcome = std::make_shared<Outcome>();
    const QtPromise::QPromise<void> fulfilled = [&] {
        if constexpr (std::is_void_v<T>) {
            return promise.then([outcome] {
                outcome->settled = true;
                outcome->fulfilled = true;
            });
        } else {
            return promise.then([outcome](const T &value) {
                outcome->settled = true;
                outcome->fulfilled = true;
                if constexpr (std::is_same_v<T, QVariant>)
                    outcome->value = value;
                else
                    outcome->value = QVariant::fromValue(value);
                if constexpr (std::is_same_v<T, QByteArray>)
                    outcome->body = value;
                if constexpr (std::is_same_v<T, QNetworkReply *>)
                    outcome->reply = value;
            });
        }
    }();
    const auto rejectedWith = [outcome](const char *type, const char *what) {
        outcome->settled = true;
        outcome->rejected = true;
        outcome->errorType = type;
        outcome->what = what;
    };
    fulfilled
            .fail([rejectedWith, outcome](const QRestException &error) {
                rejectedWith("QRestException", error.what());
                outcome->code = error.code();
                outcome->message = error.message();
            })
            .fail([rejectedWith](const QJsonDeserializationException &error) {
                rejectedWith("QJsonDeserializationException", error.what());
            })
            .fail([rejectedWith](const QJsonSerializationException &error) {
                rejectedWith("QJsonSerializationException", error.what());
            })
            .fail([rejectedWith](const std::invalid_argument &error) {
                rejectedWith("std::invalid_argument", error.what());
            })
            .fail([rejectedWith](const std::runtime_error &error) {
                rejectedWith("std::runtime_error", error.what());
            })
            .fail([rejectedWith](const std::exception &error) { rejectedWith("std::exception", error.what()); })
            .fail([rejectedWith] { rejectedWith("unknown", ""); });
    return outcome;
}

// Runs the event loop until the promise has settled, for at most timeoutMs; settled is false
// when it did not.
template <typename T>
Outcome settle(const QtPromise::QPromise<T> &promise, int timeoutMs = 15000)
{
    const auto outcome = watch(promise);
    outcome->settled = QTest::qWaitFor([&outcome] { return outcome->settled; }, timeoutMs);
    return *outcome;
}

// Runs the event loop until every promise continuation queued so far has run: one queued now
// runs after them. Continuations that those queue in turn may still be waiting.
inline bool runQueuedContinuations(int timeoutMs = 5000)
{
    auto ran = std::make_shared<bool>(false);
    QtPromise::QPromise<void>::resolve().then([ran] { *ran = true; });
    return QTest::qWaitFor([ran] { return *ran; }, timeoutMs);
}

#endif // OUTCOME_P_H
