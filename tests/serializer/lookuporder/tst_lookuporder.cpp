// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include <qjsonserializer.h>
#include <qjsontypeconverterfactory.h>

#include <QtCore/qjsonobject.h>
#include <QtCore/qsize.h>
#include <QtTest>

// Types that no built-in converter takes.
struct Unknown { int v = 0; };
struct Later { int v = 0; };
struct Renamed { int v = 0; };
Q_DECLARE_METATYPE(Unknown)
Q_DECLARE_METATYPE(Later)
Q_DECLARE_METATYPE(Renamed)

namespace {

// Who was asked, in order, and how often.
QStringList asked;

// Takes only the types it is given and records every question about a type.
class CountingConverter : public QJsonTypeConverter
{
public:
    CountingConverter(QString name, QList<int> types)
        : name(std::move(name))
        , types(std::move(types))
    {
    }

    bool canConvert(int metaTypeId) const override
    {
        asked.append(name + QLatin1Char(':') + QString::fromLatin1(QMetaType(metaTypeId).name()));
        return types.contains(metaTypeId);
    }
    QList<QJsonValue::Type> jsonTypes() const override { return {QJsonValue::Double, QJsonValue::String}; }
    QJsonValue serialize(int, const QVariant &, const SerializationHelper *) const override { return name; }
    QVariant deserialize(int propertyType, const QJsonValue &, QObject *, const SerializationHelper *) const override
    {
        return QVariant(QMetaType(propertyType));
    }

    const QString name;
    const QList<int> types;
};

// Added to the process after the serializers below have looked types up; claims Later, and
// QSize too, which a built-in converter takes first.
class LaterFactory : public QJsonTypeConverterFactory
{
public:
    QSharedPointer<QJsonTypeConverter> makeConverter() const override
    {
        return QSharedPointer<CountingConverter>::create(QStringLiteral("factory"),
                                                         QList<int>{qMetaTypeId<Later>(), QMetaType::QSize});
    }
};

int count(const QString &entry)
{
    return int(asked.count(entry));
}

} // namespace

class tst_LookupOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { asked.clear(); }
    void missesAskOwnConvertersEveryTime_data();
    void missesAskOwnConvertersEveryTime();
    void factoryAddedLater();
    void typedefChangesBuiltinAnswers();
};

void tst_LookupOrder::missesAskOwnConvertersEveryTime_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("found"); // by a built-in converter
    QTest::newRow("custom type") << QVariant::fromValue(Unknown{}) << false;
    QTest::newRow("core type") << QVariant(42) << false;
    QTest::newRow("string") << QVariant(QStringLiteral("s")) << false;
    QTest::newRow("size") << QVariant(QSize(1, 2)) << true;
}

void tst_LookupOrder::missesAskOwnConvertersEveryTime()
{
    QFETCH(QVariant, value);
    QFETCH(bool, found);
    const QString entry = QStringLiteral("own:") + QString::fromLatin1(value.metaType().name());

    QJsonSerializer serializer;
    serializer.addJsonTypeConverter(new CountingConverter(QStringLiteral("own"), {qMetaTypeId<Later>()}));
    // The first miss teaches the serializer what the built-ins take; later misses must look the
    // same to the caller's converter: asked on every one, nothing cached.
    for (int round = 1; round <= 4; ++round) {
        try {
            serializer.serialize(value);
        } catch (const QJsonSerializationException &) {
            QVERIFY(value.metaType() == QMetaType::fromType<Unknown>());
        }
        QCOMPARE(count(entry), found ? 1 : round);
    }

    // Reading looks up by JSON kind; the converter takes numbers and strings.
    asked.clear();
    const QJsonValue json = value.metaType() == QMetaType::fromType<QString>() ? QJsonValue(QStringLiteral("s")) : QJsonValue(7);
    for (int round = 1; round <= 3; ++round) {
        try {
            serializer.deserialize(json, value.userType());
        } catch (const QJsonDeserializationException &) {
        }
        QCOMPARE(count(entry), round); // a size from a number is a miss too
    }
}

void tst_LookupOrder::factoryAddedLater()
{
    QJsonSerializer serializer;
    serializer.addJsonTypeConverter(new CountingConverter(QStringLiteral("own"), {}));
    const QVariant later = QVariant::fromValue(Later{});
    QVERIFY_THROWS_EXCEPTION(QJsonSerializationException, serializer.serialize(later));
    QVERIFY_THROWS_EXCEPTION(QJsonSerializationException, serializer.serialize(QVariant::fromValue(Unknown{})));

    QJsonSerializer::addJsonTypeConverterFactory(QSharedPointer<LaterFactory>::create());
    asked.clear();

    // The serializer had learnt that no built-in takes Later; the new factory is asked anyway.
    QCOMPARE(serializer.serialize(later), QJsonValue(QStringLiteral("factory")));
    QCOMPARE(asked, QStringList({QStringLiteral("own:Later"), QStringLiteral("factory:Later")}));

    // A miss asks, on every try: the caller's converter, the one the factory made for this
    // serializer (its own list), then the factory itself (after the built-ins).
    for (int round = 1; round <= 3; ++round) {
        asked.clear();
        QVERIFY_THROWS_EXCEPTION(QJsonSerializationException, serializer.serialize(QVariant::fromValue(Unknown{})));
        QCOMPARE(asked.join(u' '), QStringLiteral("own:Unknown factory:Unknown factory:Unknown"));
    }

    // A type a built-in takes stays the built-in's; the factory is not even asked.
    asked.clear();
    QJsonSerializer fresh;
    QCOMPARE(fresh.serialize(QSize(3, 4)).toObject().value(QLatin1String("width")), QJsonValue(3));
    QCOMPARE(count(QStringLiteral("factory:QSize")), 0);

    // Plain core types are looked up again, now that a factory could take them.
    asked.clear();
    fresh.serialize(5);
    fresh.serialize(6);
    QCOMPARE(count(QStringLiteral("factory:int")), 2);
}

void tst_LookupOrder::typedefChangesBuiltinAnswers()
{
    QJsonSerializer serializer;
    const QVariant value = QVariant::fromValue(Renamed{});
    for (int i = 0; i < 2; ++i) {
        try {
            serializer.serialize(value);
            QFAIL("no converter should take Renamed yet");
        } catch (const QJsonSerializationException &e) {
            QVERIFY2(e.message().contains("to a JSON representation"), e.what());
        }
    }
    // Now the list converter takes the type by its new name, although misses were recorded.
    QJsonSerializer::registerInverseTypedef<Renamed>("QList<int>");
    try {
        serializer.serialize(value);
        QFAIL("Renamed does not convert to a list");
    } catch (const QJsonSerializationException &e) {
        QVERIFY2(e.message().contains("to a variant list"), e.what());
    }
}

QTEST_GUILESS_MAIN(tst_LookupOrder)
#include "tst_lookuporder.moc"
