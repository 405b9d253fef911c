// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include <qjsonserializer.h>
#include <qjsontypeconverterstandardfactory.h>

#include <QtTest>

#include <atomic>
#include <thread>

// Types that no built-in converter takes.
struct TypeX { int v = 0; };
struct TypeY { int v = 0; };
struct TypeZ { int v = 0; };
// No converter or factory here may claim TypeW: missIsNotCached and concurrentLookups rely on
// serializing it to throw.
struct TypeW { int v = 0; };
struct TypeF { int v = 0; };
Q_DECLARE_METATYPE(TypeX)
Q_DECLARE_METATYPE(TypeY)
Q_DECLARE_METATYPE(TypeZ)
Q_DECLARE_METATYPE(TypeW)
Q_DECLARE_METATYPE(TypeF)

namespace {

// Answers with its label, so a test sees which converter the lookup chose.
class LabelConverter : public QJsonTypeConverter
{
public:
    // An empty kinds list is enough for tests that only write, since writing asks for no JSON
    // kind. A test that reads needs a kind matching its input.
    LabelConverter(QString label, QList<int> types, QList<QJsonValue::Type> kinds = {QJsonValue::String},
                   int priority = 0)
        : label(std::move(label))
        , types(std::move(types))
        , kinds(std::move(kinds))
    {
        setPriority(priority);
    }

    bool canConvert(int metaTypeId) const override
    {
        // Counted so that a test can tell a fresh walk over the converters from an answer out of
        // the cache. The counter is mutable because the override is const, and atomic because
        // concurrentLookups asks one converter from several threads.
        ++canConvertCalls;
        return types.contains(metaTypeId);
    }
    QList<QJsonValue::Type> jsonTypes() const override
    {
        ++jsonTypesCalls;
        return kinds;
    }
    QJsonValue serialize(int, const QVariant &, const SerializationHelper *) const override { return label; }
    QVariant deserialize(int propertyType, const QJsonValue &, QObject *, const SerializationHelper *) const override
    {
        // The returned value is the same whichever converter made it, so this is the only trace of
        // who did the reading. It is a plain QString written without a lock, so no test may read
        // through one converter from several threads; concurrentLookups only writes with its
        // LabelConverter.
        lastRead = label;
        // Builds a default value of the requested type, ignoring the JSON input.
        return QVariant(QMetaType(propertyType));
    }

    const QString label;
    const QList<int> types;
    const QList<QJsonValue::Type> kinds;
    mutable std::atomic<int> canConvertCalls{0};
    mutable std::atomic<int> jsonTypesCalls{0};
    mutable QString lastRead;
};

class TypeZConverter : public LabelConverter
{
public:
    TypeZConverter()
        : LabelConverter(QStringLiteral("factory"), {qMetaTypeId<TypeZ>()})
    {
    }
};

class NullFactory : public QJsonTypeConverterFactory
{
public:
    QSharedPointer<QJsonTypeConverter> makeConverter() const override { return {}; }
};

// Claims TypeF through its sample converter, but yields nothing for serializers.
class EmptyTypeFFactory : public QJsonTypeConverterFactory
{
public:
    QSharedPointer<QJsonTypeConverter> makeConverter() const override
    {
        // The first call sees made at 0 and returns a converter; from the second call on the
        // pointer is null. The label "never" would show up in a result if that first converter
        // were used for a value.
        if (made++ == 0)
            return QSharedPointer<LabelConverter>::create(QStringLiteral("never"), QList<int>{qMetaTypeId<TypeF>()});
        return {};
    }
    mutable int made = 0;
};

class TypeFConverter : public LabelConverter
{
public:
    TypeFConverter()
        : LabelConverter(QStringLiteral("second factory"), {qMetaTypeId<TypeF>()})
    {
    }
};

// A result that is not a JSON string turns into an empty string, so a wrong converter shows as a
// failed comparison. Exceptions from serialize pass through to the caller.
QString label(const QJsonSerializer &serializer, const QVariant &value)
{
    return serializer.serialize(value).toString();
}

} // namespace

// Qt Test runs initTestCase first and then the slots in declaration order. Each test builds its
// own serializers, but the factories and the typedef mapping are registered through static calls
// and stay in force for the tests that follow.
class tst_ConverterLookup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void priorityOrder();
    void addingClearsCaches();
    void separateCachesPerDirection();
    void deserializeCacheOfWrongKind();
    void missIsNotCached();
    void factoriesComeAfterOwnConverters();
    void factoryYieldingNothingIsSkipped();
    void typedefMapping();
    void concurrentLookups();
};

void tst_ConverterLookup::initTestCase()
{
    QJsonSerializer::addJsonTypeConverterFactory(QSharedPointer<QJsonTypeConverterStandardFactory<TypeZConverter>>::create());
    QJsonSerializer::addJsonTypeConverterFactory(QSharedPointer<NullFactory>::create());
    // Registered before the factory for TypeFConverter, which claims the same type, so that
    // factoryYieldingNothingIsSkipped has a second factory to fall through to.
    QJsonSerializer::addJsonTypeConverterFactory(QSharedPointer<EmptyTypeFFactory>::create());
    QJsonSerializer::addJsonTypeConverterFactory(QSharedPointer<QJsonTypeConverterStandardFactory<TypeFConverter>>::create());
}

void tst_ConverterLookup::priorityOrder()
{
    const int x = qMetaTypeId<TypeX>();
    const int y = qMetaTypeId<TypeY>();
    QJsonSerializer serializer;
    serializer.addJsonTypeConverter(new LabelConverter(QStringLiteral("first 5"), {x, y}, {}, 5));
    serializer.addJsonTypeConverter(new LabelConverter(QStringLiteral("second 5"), {x, y}, {}, 5));
    serializer.addJsonTypeConverter(new LabelConverter(QStringLiteral("10"), {x}, {}, 10));

    // The order is 10, second 5, first 5.
    QCOMPARE(label(serializer, QVariant::fromValue(TypeX{})), QStringLiteral("10"));
    // The converter labelled "10" does not list TypeY, so the two with priority 5 are left, and
    // the one added later wins the tie.
    QCOMPARE(label(serializer, QVariant::fromValue(TypeY{})), QStringLiteral("second 5"));
}

void tst_ConverterLookup::addingClearsCaches()
{
    const int x = qMetaTypeId<TypeX>();
    QJsonSerializer serializer;
    serializer.addJsonTypeConverter(new LabelConverter(QStringLiteral("old"), {x}, {QJsonValue::String}, 5));
    // This lookup also fills the writing cache with "old"; without it the next addition would have
    // no entry to clear.
    QCOMPARE(label(serializer, QVariant::fromValue(TypeX{})), QStringLiteral("old"));

    // Kept in a shared pointer because the test looks at lastRead afterwards. Priority 6 puts it
    // ahead of 5, so a surviving cache entry is the one thing that could still answer "old".
    auto newer = QSharedPointer<LabelConverter>::create(QStringLiteral("new"), QList<int>{x}, QList{QJsonValue::String}, 6);
    serializer.addJsonTypeConverter(newer);
    QCOMPARE(label(serializer, QVariant::fromValue(TypeX{})), QStringLiteral("new"));
    serializer.deserialize(QStringLiteral("s"), x);
    QCOMPARE(newer->lastRead, QStringLiteral("new"));
}

// Writing and reading a type keep separate answers: what one direction found never stands in
// for the other.
void tst_ConverterLookup::separateCachesPerDirection()
{
    const int x = qMetaTypeId<TypeX>();
    const QVariant value = QVariant::fromValue(TypeX{});
    QJsonSerializer serializer;
    // The first in the list reads numbers only; writing asks for no JSON kind, so it writes.
    auto numbers = QSharedPointer<LabelConverter>::create(QStringLiteral("numbers"), QList<int>{x},
                                                          QList{QJsonValue::Double}, 10);
    auto strings = QSharedPointer<LabelConverter>::create(QStringLiteral("strings"), QList<int>{x},
                                                          QList{QJsonValue::String}, 5);
    serializer.addJsonTypeConverter(strings);
    serializer.addJsonTypeConverter(numbers);

    QCOMPARE(label(serializer, value), QStringLiteral("numbers"));
    // Both converters claim TypeX and numbers comes first with 10, but it takes only Double, so
    // the string falls to strings with priority 5.
    serializer.deserialize(QStringLiteral("s"), x);
    QCOMPARE(strings->lastRead, QStringLiteral("strings"));
    QCOMPARE(label(serializer, value), QStringLiteral("numbers"));

    // The last read was answered by strings, which does not take a Double, so the lookup has to
    // move on to numbers.
    serializer.deserialize(42, x);
    QCOMPARE(numbers->lastRead, QStringLiteral("numbers"));
    // Cleared so that the next comparison cannot pass on the label left by the earlier read.
    strings->lastRead.clear();
    serializer.deserialize(QStringLiteral("s"), x);
    QCOMPARE(strings->lastRead, QStringLiteral("strings"));
    QCOMPARE(label(serializer, value), QStringLiteral("numbers"));

    // Reading first, on a fresh serializer, leaves writing to its own lookup as well.
    QJsonSerializer readFirst;
    readFirst.addJsonTypeConverter(strings);
    readFirst.addJsonTypeConverter(numbers);
    strings->lastRead.clear();
    readFirst.deserialize(QStringLiteral("s"), x);
    QCOMPARE(strings->lastRead, QStringLiteral("strings"));
    QCOMPARE(label(readFirst, value), QStringLiteral("numbers"));
}

void tst_ConverterLookup::deserializeCacheOfWrongKind()
{
    const int x = qMetaTypeId<TypeX>();
    QJsonSerializer serializer;
    auto strings = QSharedPointer<LabelConverter>::create(QStringLiteral("strings"), QList<int>{x});
    serializer.addJsonTypeConverter(strings);
    serializer.deserialize(QStringLiteral("s"), x);
    QCOMPARE(strings->lastRead, QStringLiteral("strings"));

    // A number: the cached converter does not take it, nothing else does, so the fallback
    // runs and cannot make a TypeX of it.
    QVERIFY_THROWS_EXCEPTION(QJsonDeserializationException, serializer.deserialize(42, x));

    // The old entry stays: the next string is answered from the cache without a walk.
    const int walks = strings->canConvertCalls;
    strings->lastRead.clear();
    serializer.deserialize(QStringLiteral("s"), x);
    QCOMPARE(strings->lastRead, QStringLiteral("strings"));
    // A new walk would have asked canConvert again and raised the count above the stored value.
    QCOMPARE(strings->canConvertCalls.load(), walks);

    // A converter for numbers added later is found for numbers only.
    auto numbers = QSharedPointer<LabelConverter>::create(QStringLiteral("numbers"), QList<int>{x}, QList{QJsonValue::Double}, -1);
    // Priority -1 places it behind strings at 0. For 42 the walk passes strings because of its
    // kind and ends here.
    serializer.addJsonTypeConverter(numbers);
    serializer.deserialize(42, x);
    QCOMPARE(numbers->lastRead, QStringLiteral("numbers"));
}

void tst_ConverterLookup::missIsNotCached()
{
    QJsonSerializer serializer;
    auto converter = QSharedPointer<LabelConverter>::create(QStringLiteral("x"), QList<int>{qMetaTypeId<TypeX>()});
    serializer.addJsonTypeConverter(converter);

    const QVariant w = QVariant::fromValue(TypeW{});
    QVERIFY_THROWS_EXCEPTION(QJsonSerializationException, serializer.serialize(w));
    QVERIFY_THROWS_EXCEPTION(QJsonSerializationException, serializer.serialize(w));
    // Each failed call asks the converter once, giving 1 + 1 = 2. A remembered miss would have
    // left the count at 1.
    QCOMPARE(converter->canConvertCalls.load(), 2);
}

void tst_ConverterLookup::factoriesComeAfterOwnConverters()
{
    const int z = qMetaTypeId<TypeZ>();
    const QVariant value = QVariant::fromValue(TypeZ{});
    {
        QJsonSerializer serializer;
        QCOMPARE(label(serializer, value), QStringLiteral("factory"));
        // Priority 0 goes in front of the converter the factory made, -1 behind it.
        serializer.addJsonTypeConverter(new LabelConverter(QStringLiteral("behind"), {z}, {}, -1));
        QCOMPARE(label(serializer, value), QStringLiteral("factory"));
        // The factory's converter also has priority 0, and among equals the later addition goes in
        // front, as in priorityOrder.
        serializer.addJsonTypeConverter(new LabelConverter(QStringLiteral("front"), {z}, {}, 0));
        QCOMPARE(label(serializer, value), QStringLiteral("front"));
    }
    {
        // Own converters of any priority come before every factory.
        QJsonSerializer serializer;
        // This has to be added before the first lookup. Once a factory's converter has joined the
        // list, as in the block above, it is ranked by priority and would beat -100.
        serializer.addJsonTypeConverter(new LabelConverter(QStringLiteral("own"), {z}, {}, -100));
        QCOMPARE(label(serializer, value), QStringLiteral("own"));
    }
}

void tst_ConverterLookup::factoryYieldingNothingIsSkipped()
{
    QJsonSerializer serializer;
    // EmptyTypeFFactory claims TypeF but returns null when asked for a converter, so the search
    // must go on to the next factory instead of ending as a miss.
    QCOMPARE(label(serializer, QVariant::fromValue(TypeF{})), QStringLiteral("second factory"));
}

void tst_ConverterLookup::typedefMapping()
{
    // The overrides are there only to make the struct instantiable; the using declaration makes
    // getCanonicalTypeName callable from the test.
    struct Probe : QJsonTypeConverter
    {
        bool canConvert(int) const override { return false; }
        QList<QJsonValue::Type> jsonTypes() const override { return {}; }
        QJsonValue serialize(int, const QVariant &, const SerializationHelper *) const override { return {}; }
        QVariant deserialize(int, const QJsonValue &, QObject *, const SerializationHelper *) const override { return {}; }
        using QJsonTypeConverter::getCanonicalTypeName;
    } probe;

    // Must run before the registration below, which changes the answer for TypeW and is not
    // undone.
    QCOMPARE(probe.getCanonicalTypeName(qMetaTypeId<TypeW>()), QByteArray("TypeW"));
    QJsonSerializer::registerInverseTypedef<TypeW>("QList<int>");
    QCOMPARE(probe.getCanonicalTypeName(qMetaTypeId<TypeW>()), QByteArray("QList<int>"));
    QCOMPARE(probe.getCanonicalTypeName(QMetaType::UnknownType), QByteArray());
}

void tst_ConverterLookup::concurrentLookups()
{
    const int x = qMetaTypeId<TypeX>();
    QJsonSerializer shared;
    shared.addJsonTypeConverter(new LabelConverter(QStringLiteral("x"), {x}, {QJsonValue::String}));
    // Threads report through this flag because QCOMPARE and QVERIFY return from the function they
    // stand in, which here would be just the lambda.
    std::atomic<bool> failed{false};
    std::atomic<bool> stop{false};

    std::vector<std::thread> workers;
    for (int t = 0; t < 6; ++t) {
        // The index t is copied because the loop changes it while threads run. Everything else is
        // captured by reference and must outlive the joins below.
        workers.emplace_back([&, t] {
            for (int i = 0; i < 2000 && !failed; ++i) {
                const bool okX = label(shared, QVariant::fromValue(TypeX{})) == QLatin1String("x");
                const bool okZ = label(shared, QVariant::fromValue(TypeZ{})) == QLatin1String("factory");
                // Adding t gives the threads different numbers at the same step, for example 10
                // and 15 for t = 0 and 5 at i = 10, so mixed-up results would show.
                const bool okInt = shared.serialize(QVariant(i + t)).toInt() == i + t;
                const QVariant read = shared.deserialize(QString::number(i), QMetaType::QString);
                if (!okX || !okZ || !okInt || read.toString() != QString::number(i))
                    failed = true;
                try {
                    shared.serialize(QVariant::fromValue(TypeW{}));
                    failed = true;
                } catch (const QJsonSerializationException &e) {
                    // TypeW is serialized as the top-level value, so there is no property path to
                    // report; an entry here would have come from some other call.
                    if (!e.propertyTrace().isEmpty())
                        failed = true;
                }
            }
        });
    }
    std::thread writer([&] {
        QJsonSerializer other;
        while (!stop) {
            // Every turn adds a converter and then looks up at once, so this serializer keeps
            // changing its list while the workers search in theirs.
            other.addJsonTypeConverter(new LabelConverter(QStringLiteral("o"), {x}));
            if (label(other, QVariant::fromValue(TypeX{})) != QLatin1String("o"))
                failed = true;
        }
    });
    for (auto &worker : workers)
        worker.join();
    // Set only after the workers are done, so the writer runs alongside them throughout, and
    // before the writer's join, which would otherwise wait forever.
    stop = true;
    writer.join();
    // Checked after all joins, since returning earlier would destroy running std::thread objects
    // and terminate the program.
    QVERIFY(!failed);
}

QTEST_GUILESS_MAIN(tst_ConverterLookup)
#include "tst_converterlookup.moc"
