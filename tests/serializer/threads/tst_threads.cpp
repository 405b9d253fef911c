// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include <qjsonserializer.h>
#include <qjsontypeconverterfactory.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtTest>

#include <atomic>
#include <thread>
#include <variant>

// Converts lists of Item to JSON text and back on six threads while a seventh keeps registering
// factories and a typedef. Item mixes a string, an integer list and a variant, so one round passes
// through several converters. Each round also provokes a write failure and a read failure and
// checks their traces. Workers report through one atomic counter, which is compared once all
// threads have joined.
class Item
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QList<int> counts MEMBER counts)
    Q_PROPERTY(Choice choice MEMBER choice)

public:
    using Choice = std::variant<int, QString>;

    QString name;
    QList<int> counts;
    Choice choice;

    friend bool operator==(const Item &a, const Item &b)
    {
        return a.name == b.name && a.counts == b.counts && a.choice == b.choice;
    }
};

struct Untaken { int v = 0; };
Q_DECLARE_METATYPE(Untaken)

namespace {

// Yields nothing, which the factory interface allows.
class EmptyFactory : public QJsonTypeConverterFactory
{
public:
    QSharedPointer<QJsonTypeConverter> makeConverter() const override { return {}; }
};

// Seed 3 and i = 7 give the name "307", counts {7, 3} and the choice "s7". With i below 100, lists
// of different seeds share no name, so data mixed up between threads shows as a mismatch.
QList<Item> makeItems(int seed)
{
    QList<Item> items;
    for (int i = 0; i < 20; ++i) {
        Item item{QString::number(seed * 100 + i), {i, seed}, {}};
        if (i % 2)
            item.choice = QStringLiteral("s%1").arg(i);
        else
            item.choice = i;
        items.append(item);
    }
    return items;
}

} // namespace

// Conversions on many threads at once, with registrations made while they run. Meant above all
// for the ThreadSanitizer build (tools/tsan.sh); in the others it checks the results.
class tst_Threads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void conversionsWhileRegistering();
};

void tst_Threads::initTestCase()
{
    QJsonSerializer::registerListConverters<Item>();
    QJsonSerializer::registerVariantConverters<int, QString>();
}

void tst_Threads::conversionsWhileRegistering()
{
    const QJsonSerializer shared;
    std::atomic<int> failures{0};
    std::atomic<bool> stop{false};

    const auto work = [&](int seed, bool own) {
        QJsonSerializer privateSerializer;
        const QJsonSerializer &serializer = own ? privateSerializer : shared;
        const QList<Item> items = makeItems(seed);
        const int listType = qMetaTypeId<QList<Item>>();
        for (int round = 0; round < 150; ++round) {
            const QByteArray text = serializer.serializeTo(QVariant::fromValue(items));
            if (serializer.deserializeFrom(text, listType).value<QList<Item>>() != items)
                ++failures;
            try {
                serializer.serialize(QVariant::fromValue(Untaken{}));
                // Reached only when the call above did not throw.
                ++failures;
            } catch (const QJsonSerializationException &e) {
                // The value that fails is the root itself, so there is no path to report.
                if (!e.propertyTrace().isEmpty())
                    ++failures;
            }
            try {
                serializer.deserialize(QJsonArray{QJsonObject{{QLatin1String("choice"), QJsonArray()}}}, listType);
                ++failures;
            } catch (const QJsonDeserializationException &e) {
                // The bad value sits two levels down, in a list element and then in its choice
                // property.
                if (e.propertyTrace().size() != 2)
                    ++failures;
            }
        }
    };

    std::vector<std::thread> workers;
    for (int t = 0; t < 6; ++t)
        workers.emplace_back(work, t, t % 2 == 1);
    std::thread registrar([&] {
        for (int i = 0; !stop; ++i) {
            // Caps the added factories at 20, while the typedef registration goes on until the
            // workers are done.
            if (i < 20)
                QJsonSerializer::addJsonTypeConverterFactory(QSharedPointer<EmptyFactory>::create());
            QJsonSerializer::registerInverseTypedef<Untaken>("Untaken");
            std::this_thread::yield();
        }
    });
    for (auto &worker : workers)
        worker.join();
    // Must come after the workers have joined, so that registration overlaps their whole run, and
    // before the join below, which would otherwise never return.
    stop = true;
    registrar.join();
    QCOMPARE(failures.load(), 0);
}

QTEST_GUILESS_MAIN(tst_Threads)
#include "tst_threads.moc"
