// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

// Times Korvex against hand-written QJsonObject code and nlohmann/json on one data set,
// in both directions, for growing numbers of orders.
//
//   korvex_bench [counts...]      default: 1000 10000 100000
//   KORVEX_BENCH_RUNS=n           runs per measurement (default: more for small counts)

#include "handwritten.h"
#include "nlohmannorders.h"
#include "orders.h"

#include <qjsonserializer.h>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qelapsedtimer.h>
#include <QtCore/qjsondocument.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Best of several runs: the least disturbed one tells most about the code itself.
double bestMilliseconds(int runs, const std::function<void()> &work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

template <typename T>
void keep(const T &value)
{
    asm volatile("" : : "g"(&value) : "memory");
}

struct Row
{
    const char *direction;
    double korvex;
    double hand;
    double nlohmann; // < 0: not applicable
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QJsonSerializer::registerListConverters<LineItem>();
    QJsonSerializer::registerListConverters<Order>();

    QList<int> counts;
    for (const auto &argument : app.arguments().mid(1))
        counts.append(argument.toInt());
    if (counts.isEmpty())
        counts = {1000, 10000, 100000};

    const QJsonSerializer serializer;
    const int listType = qMetaTypeId<QList<Order>>();

    std::printf("%8s  %-14s %11s %11s %11s %12s\n", "orders", "direction", "korvex ms", "hand ms", "nlohmann ms",
                "korvex/hand");
    for (int count : counts) {
        const QList<Order> orders = makeOrders(count);
        const QVariant data = QVariant::fromValue(orders);
        const int runs = qEnvironmentVariableIsSet("KORVEX_BENCH_RUNS") ? qEnvironmentVariableIntValue("KORVEX_BENCH_RUNS")
                                                                       : std::max(3, 200000 / count);

        // The three must agree before their times mean anything.
        const QJsonArray korvexJson = serializer.serialize(data).toArray();
        const QJsonArray handJson = HandWritten::toJson(orders);
        const QByteArray text = QJsonDocument(handJson).toJson(QJsonDocument::Compact);
        const std::string stdText = Nlohmann::toText(orders);
        if (korvexJson != handJson
            || serializer.deserialize(handJson, listType).value<QList<Order>>() != orders
            || Nlohmann::fromText(stdText) != orders) {
            std::fprintf(stderr, "the implementations disagree for %d orders\n", count);
            return 1;
        }

        const Row rows[] = {
            {"to QJsonValue", bestMilliseconds(runs, [&] { keep(serializer.serialize(data)); }),
             bestMilliseconds(runs, [&] { keep(HandWritten::toJson(orders)); }), -1},
            {"to text", bestMilliseconds(runs, [&] { keep(serializer.serializeTo(data)); }),
             bestMilliseconds(runs, [&] { keep(QJsonDocument(HandWritten::toJson(orders)).toJson(QJsonDocument::Compact)); }),
             bestMilliseconds(runs, [&] { keep(Nlohmann::toText(orders)); })},
            {"from QJsonValue",
             bestMilliseconds(runs, [&] { keep(serializer.deserialize(handJson, listType).value<QList<Order>>()); }),
             bestMilliseconds(runs, [&] { keep(HandWritten::fromJson(handJson)); }), -1},
            {"from text",
             bestMilliseconds(runs, [&] { keep(serializer.deserializeFrom(text, listType).value<QList<Order>>()); }),
             bestMilliseconds(runs, [&] { keep(HandWritten::fromJson(QJsonDocument::fromJson(text).array())); }),
             bestMilliseconds(runs, [&] { keep(Nlohmann::fromText(stdText)); })},
        };
        for (const auto &row : rows) {
            char nlohmann[32] = "-";
            if (row.nlohmann >= 0)
                std::snprintf(nlohmann, sizeof nlohmann, "%.2f", row.nlohmann);
            std::printf("%8d  %-14s %11.2f %11.2f %11s %11.2fx\n", count, row.direction, row.korvex, row.hand, nlohmann,
                        row.korvex / row.hand);
        }
    }
    return 0;
}
