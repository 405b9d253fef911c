// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

// Times Korvex against hand-written QJsonObject code and nlohmann/json on one data set,
// in both directions, for growing numbers of orders.
//
//   korvex_bench [counts...]      default: 1000 10000 100000
//   korvex_bench threads          round trips through text on 1, 2, 4 and 8 threads at once
//   korvex_bench profile <dir> n  only Korvex, one direction (to-value, to-text, from-value,
//                                 from-text), n times over 10000 orders: for a profiler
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
#include <memory>
#include <thread>
#include <vector>

namespace {

// Best of several runs: the least disturbed one tells most about the code itself.
double bestMilliseconds(int runs, const std::function<void()> &work)
{
    // Larger than any time a run can take, so the first run replaces it.
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        // Nanoseconds to milliseconds: 2500000 becomes 2.5.
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

template <typename T>
void keep(const T &value)
{
    // The empty assembly takes the address of the value and claims to touch memory. The compiler
    // must therefore assume that the value is read, and cannot drop the work that produced it.
    asm volatile("" : : "g"(&value) : "memory");
}

// One line of the result table, with all times in milliseconds. main() fills it by position, so
// the order of the fields must match the initialisers there.
struct Row
{
    const char *direction;
    double korvex;
    double hand;
    double nlohmann; // < 0: not applicable
    double floor; // what neither can avoid (Qt's text writer or parser alone); < 0: none
};

// ---- threads -------------------------------------------------------------------------------

constexpr int threadOrders = 1000;
// Starting a thread falls inside the timed part; several rounds per thread spread that cost.
constexpr int threadRounds = 8;

// Shared has all threads use one serializer, Private gives each thread its own, and Hand uses the
// hand-written functions and no serializer.
enum class Kind { Shared, Private, Hand };

// Every thread writes its orders to text and reads them back, threadRounds times.
void roundTrips(Kind kind, const QJsonSerializer *shared, const QList<Order> &orders)
{
    // Filled only for Private. The serializer is built inside the worker thread, so its
    // construction counts towards the private time, once per thread rather than once per round.
    std::unique_ptr<QJsonSerializer> own;
    if (kind == Kind::Private)
        own = std::make_unique<QJsonSerializer>();
    const QJsonSerializer *serializer = kind == Kind::Private ? own.get() : shared;
    const int listType = qMetaTypeId<QList<Order>>();
    // Wrapped once per thread, ahead of the rounds, so that the loop holds only the conversions to
    // and from text.
    const QVariant data = QVariant::fromValue(orders);
    for (int round = 0; round < threadRounds; ++round) {
        if (kind == Kind::Hand) {
            const QByteArray text = QJsonDocument(HandWritten::toJson(orders)).toJson(QJsonDocument::Compact);
            keep(HandWritten::fromJson(QJsonDocument::fromJson(text).array()));
        } else {
            const QByteArray text = serializer->serializeTo(data);
            keep(serializer->deserializeFrom(text, listType).value<QList<Order>>());
        }
    }
}

double threadedMilliseconds(int runs, int threads, Kind kind, const QJsonSerializer *shared, const QList<Order> &orders)
{
    // Each thread does the full work rather than a share of it, so with perfect scaling the time
    // stays the same as threads are added. The measurement ends when the slowest thread has been
    // joined. Joining also keeps the list alive for the workers, which hold only a reference to
    // it: std::cref stops std::thread from copying the orders into each worker.
    return bestMilliseconds(runs, [&] {
        std::vector<std::thread> workers;
        workers.reserve(size_t(threads));
        for (int t = 0; t < threads; ++t)
            workers.emplace_back(roundTrips, kind, shared, std::cref(orders));
        for (auto &worker : workers)
            worker.join();
    });
}

int runThreads()
{
    const QJsonSerializer shared;
    const QList<Order> orders = makeOrders(threadOrders);
    const int runs = qEnvironmentVariableIsSet("KORVEX_BENCH_RUNS") ? qEnvironmentVariableIntValue("KORVEX_BENCH_RUNS") : 7;
    const Kind kinds[] = {Kind::Shared, Kind::Private, Kind::Hand};
    // One-thread time of each kind, the base for the kept columns. It is filled in the first pass
    // of the loop below, so 1 must stay at the head of the list of thread counts.
    double single[3] = {};

    std::printf("%d orders, %d round trips through text per thread; kept = throughput per thread against 1 thread\n",
                threadOrders, threadRounds);
    std::printf("%7s  %11s %6s  %11s %6s  %11s %6s  %13s %13s\n", "threads", "shared ms", "kept", "private ms", "kept",
                "hand ms", "kept", "shared/hand", "private/hand");
    for (const int threads : {1, 2, 4, 8}) {
        double ms[3];
        double kept[3];
        for (int k = 0; k < 3; ++k) {
            ms[k] = threadedMilliseconds(runs, threads, kinds[k], &shared, orders);
            if (threads == 1)
                single[k] = ms[k];
            // With 10 ms on one thread and 12.5 ms on four, each thread keeps 10 / 12.5 = 0.80 of
            // its throughput.
            kept[k] = single[k] / ms[k];
        }
        // The last two columns divide by what the hand-written code keeps, which takes out the
        // slowdown that it suffers too. If shared keeps 0.60 and hand 0.80, shared/hand shows
        // 0.75.
        std::printf("%7d  %11.2f %6.2f  %11.2f %6.2f  %11.2f %6.2f  %13.2f %13.2f\n", threads, ms[0], kept[0], ms[1],
                    kept[1], ms[2], kept[2], kept[0] / kept[2], kept[1] / kept[2]);
    }
    return 0;
}

int runProfile(const QString &direction, int times)
{
    // The input for all four directions is prepared before the loop, so a profile holds this
    // set-up once, whatever the number of repetitions. The JSON and the text come from the
    // hand-written code, which keeps Korvex's writing side out of a profile of its reading side.
    const QJsonSerializer serializer;
    const QList<Order> orders = makeOrders(10000);
    const QVariant data = QVariant::fromValue(orders);
    const QJsonArray json = HandWritten::toJson(orders);
    const QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
    const int listType = qMetaTypeId<QList<Order>>();
    // A missing or unreadable count arrives as 0 and still gives one pass. An unknown direction
    // ends the first pass with exit code 2.
    for (int i = 0; i < std::max(times, 1); ++i) {
        if (direction == QLatin1String("to-value"))
            keep(serializer.serialize(data));
        else if (direction == QLatin1String("to-text"))
            keep(serializer.serializeTo(data));
        else if (direction == QLatin1String("from-value"))
            keep(serializer.deserialize(json, listType).value<QList<Order>>());
        else if (direction == QLatin1String("from-text"))
            keep(serializer.deserializeFrom(text, listType).value<QList<Order>>());
        else
            return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // These are the two lists of gadgets in the data: the items within each order and the orders
    // themselves. The calls stand before the choice of mode, so that all modes have them.
    QJsonSerializer::registerListConverters<LineItem>();
    QJsonSerializer::registerListConverters<Order>();

    // value() gives an empty string when there is no such argument, so a plain start falls through
    // to the default table.
    if (app.arguments().value(1) == QLatin1String("threads"))
        return runThreads();
    if (app.arguments().value(1) == QLatin1String("profile"))
        return runProfile(app.arguments().value(2), app.arguments().value(3).toInt());

    QList<int> counts;
    for (const auto &argument : app.arguments().mid(1))
        counts.append(argument.toInt());
    if (counts.isEmpty())
        counts = {1000, 10000, 100000};

    const QJsonSerializer serializer;
    const int listType = qMetaTypeId<QList<Order>>();

    std::printf("%8s  %-14s %11s %11s %11s %9s %12s %14s\n", "orders", "direction", "korvex ms", "hand ms",
                "nlohmann ms", "floor ms", "korvex/hand", "above floor");
    for (int count : counts) {
        const QList<Order> orders = makeOrders(count);
        const QVariant data = QVariant::fromValue(orders);
        // Small counts get more runs, as they are quicker and easier to disturb: 1000 orders give
        // 200 runs and 10000 give 20. For 100000 the division gives 2, which is raised to 3.
        const int runs = qEnvironmentVariableIsSet("KORVEX_BENCH_RUNS") ? qEnvironmentVariableIntValue("KORVEX_BENCH_RUNS")
                                                                       : std::max(3, 200000 / count);

        // The three must agree before their times mean anything.
        const QJsonArray korvexJson = serializer.serialize(data).toArray();
        const QJsonArray handJson = HandWritten::toJson(orders);
        // Korvex and the hand-written reader both parse this same text; nlohmann/json reads its
        // own, because it works on std::string.
        const QByteArray text = QJsonDocument(handJson).toJson(QJsonDocument::Compact);
        const std::string stdText = Nlohmann::toText(orders);
        // The first test compares the JSON values themselves, the other two the orders read back.
        // One difference ends the program before anything is timed for this count.
        if (korvexJson != handJson
            || serializer.deserialize(handJson, listType).value<QList<Order>>() != orders
            || Nlohmann::fromText(stdText) != orders) {
            std::fprintf(stderr, "the implementations disagree for %d orders\n", count);
            return 1;
        }

        // Braced initialisers are evaluated from left to right, so the measurements run one after
        // another in the order written, and all are done before the first row is printed.
        const Row rows[] = {
            {"to QJsonValue", bestMilliseconds(runs, [&] { keep(serializer.serialize(data)); }),
             bestMilliseconds(runs, [&] { keep(HandWritten::toJson(orders)); }), -1, -1},
            {"to text", bestMilliseconds(runs, [&] { keep(serializer.serializeTo(data)); }),
             bestMilliseconds(runs, [&] { keep(QJsonDocument(HandWritten::toJson(orders)).toJson(QJsonDocument::Compact)); }),
             bestMilliseconds(runs, [&] { keep(Nlohmann::toText(orders)); }),
             bestMilliseconds(runs, [&] { keep(QJsonDocument(handJson).toJson(QJsonDocument::Compact)); })},
            {"from QJsonValue",
             bestMilliseconds(runs, [&] { keep(serializer.deserialize(handJson, listType).value<QList<Order>>()); }),
             bestMilliseconds(runs, [&] { keep(HandWritten::fromJson(handJson)); }), -1, -1},
            {"from text",
             bestMilliseconds(runs, [&] { keep(serializer.deserializeFrom(text, listType).value<QList<Order>>()); }),
             bestMilliseconds(runs, [&] { keep(HandWritten::fromJson(QJsonDocument::fromJson(text).array())); }),
             bestMilliseconds(runs, [&] { keep(Nlohmann::fromText(stdText)); }),
             bestMilliseconds(runs, [&] { keep(QJsonDocument::fromJson(text)); })},
        };
        for (const auto &row : rows) {
            char nlohmann[32] = "-";
            if (row.nlohmann >= 0)
                std::snprintf(nlohmann, sizeof nlohmann, "%.2f", row.nlohmann);
            // Above the floor: the part of each time that the code itself adds to Qt's text handling.
            char floor[32] = "-";
            char above[32] = "-";
            // Example: Korvex 12 ms, hand 10 ms and floor 8 ms give 1.20x as the plain ratio, but
            // (12 - 8) / (10 - 8) = 2.00x above the floor. Rows without a floor keep the dash.
            if (row.floor >= 0) {
                std::snprintf(floor, sizeof floor, "%.2f", row.floor);
                std::snprintf(above, sizeof above, "%.2fx", (row.korvex - row.floor) / (row.hand - row.floor));
            }
            std::printf("%8d  %-14s %11.2f %11.2f %11s %9s %11.2fx %14s\n", count, row.direction, row.korvex, row.hand,
                        nlohmann, floor, row.korvex / row.hand, above);
        }
    }
    return 0;
}
