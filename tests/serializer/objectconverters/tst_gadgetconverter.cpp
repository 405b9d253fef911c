// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include <qjsongadgetconverter.h>
#include <qjsonserializer.h>

#include <korvextestsupport.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qlocale.h>
#include <QtTest>

#include <functional>

// Sends gadget values and gadget pointers through QJsonSerializer to JSON and back, and pins the
// exact text of refused reads and writes. filledSample and filledJson describe the same instance
// from both sides, so writing is checked against the JSON and reading against the sample, through
// compareSamples. Slots that need a serializer build their own, so flags set in one never reach
// another. What the slots do share is the meta-type registry, which initTestCase fills before the
// others run, and the live-instance counter that shows whether a failed read freed its gadget.
class Inner
{
    Q_GADGET
    Q_PROPERTY(int value MEMBER value)
public:
    int value = 0;

    friend bool operator==(const Inner &a, const Inner &b) { return a.value == b.value; }
    friend bool operator!=(const Inner &a, const Inner &b) { return a.value != b.value; }
};

class Sample
{
    // Two properties behave differently from the rest: hidden is STORED false, so by default it is
    // not written, and readOnly has no setter, so it is written as 42 and its key must be
    // tolerated when the same JSON is read back.
    Q_GADGET
    Q_PROPERTY(int number MEMBER number)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(double real MEMBER real)
    Q_PROPERTY(bool flag MEMBER flag)
    Q_PROPERTY(Sample::Colour colour MEMBER colour)
    Q_PROPERTY(Sample::Options options MEMBER options)
    Q_PROPERTY(QDateTime stamp MEMBER stamp)
    Q_PROPERTY(QStringList tags MEMBER tags)
    Q_PROPERTY(QVariantMap extra MEMBER extra)
    Q_PROPERTY(Inner inner MEMBER inner)
    Q_PROPERTY(int hidden MEMBER hidden STORED false)
    Q_PROPERTY(int readOnly READ readOnly)

public:
    // Written as its number by default, so Blue becomes 2; with setEnumAsString(true) it is
    // written as "Blue".
    enum Colour { Red, Green, Blue };
    Q_ENUM(Colour)
    enum Option { NoOption = 0x0, Fast = 0x1, Safe = 0x2 };
    // Flags are written as the combined number: Fast | Safe is 0x1 | 0x2, so 3. As a string the
    // same value is "Fast|Safe".
    Q_DECLARE_FLAGS(Options, Option)
    Q_FLAG(Options)

    int readOnly() const { return 42; }

    int number = 0;
    QString text;
    double real = 0.0;
    bool flag = false;
    Colour colour = Red;
    Options options;
    QDateTime stamp;
    QStringList tags;
    QVariantMap extra;
    Inner inner;
    int hidden = 0;
};

// Makes Sample::Fast | Sample::Safe in filledSample an Options value instead of a plain int.
Q_DECLARE_OPERATORS_FOR_FLAGS(Sample::Options)

class DerivedSample : public Sample
{
    // The macro is needed here as well: it gives the derived class its own meta-object, which adds
    // more to the properties inherited from Sample.
    Q_GADGET
    Q_PROPERTY(int more MEMBER more)
public:
    int more = 0;
};

// Has to stay an aggregate with its members in the order a, b, c, because storedAttribute builds
// it as Simple{1, 2, 3}. Since c is STORED false, it is the one property AllProperties does not
// demand by default.
class Simple
{
    Q_GADGET
    Q_PROPERTY(int a MEMBER a)
    Q_PROPERTY(int b MEMBER b)
    Q_PROPERTY(int c MEMBER c STORED false)
public:
    int a = 0;
    int b = 0;
    int c = 0;
};

// The edge case of a gadget without properties: an empty object is then both its full output and a
// complete input.
class Empty
{
    Q_GADGET
};

// Counts live instances, so a test sees whether a failed read freed what it made.
class Counted
{
    Q_GADGET
    Q_PROPERTY(int value MEMBER value)
public:
    Counted() { ++alive; }
    // A copy is a live instance of its own and its destructor will count down, so it has to count
    // up here. Assignment creates no instance, which is why the default operator is enough.
    Counted(const Counted &other) : value(other.value) { ++alive; }
    ~Counted() { --alive; }
    Counted &operator=(const Counted &) = default;

    // Tests compare this with a value taken at their start, not with zero, so instances that live
    // elsewhere do not disturb them.
    static int alive;
    int value = 0;
};
int Counted::alive = 0;

// Never registered under its own name.
class Unnamed
{
    Q_GADGET
    Q_PROPERTY(int value MEMBER value)
public:
    int value = 0;
};

// Declares the pointer alone. The name "Unnamed" must remain unknown to QMetaType, because the
// pointer form finds the gadget by that name and pointerFormFailures expects the search to fail.
Q_DECLARE_METATYPE(Unnamed *)

namespace {

using KorvexTest::messageOf;

// Gives each writable property a value other than its default, so one that gets lost on the way
// shows up as a difference. That includes hidden, whose 5 must not survive the round trip.
Sample filledSample()
{
    Sample sample;
    sample.number = 7;
    sample.text = QStringLiteral("grüße");
    sample.real = 2.5;
    sample.flag = true;
    sample.colour = Sample::Blue;
    sample.options = Sample::Fast | Sample::Safe;
    // UTC keeps the expected text, which ends in "Z", independent of the time zone of the machine
    // running the test.
    sample.stamp = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
    sample.tags = QStringList{QStringLiteral("x"), QStringLiteral("y")};
    // The 1 is an int here but may come back from JSON as another numeric type; QVariant compares
    // numbers by value, so the maps still match.
    sample.extra = QVariantMap{{QStringLiteral("k"), 1}};
    sample.inner.value = 9;
    sample.hidden = 5;
    return sample;
}

// What filledSample must be written as with default settings: enum and flags as numbers, the
// nested gadget as an object, readOnly present and hidden absent. The order of the entries does
// not matter, since QJsonObject sorts its keys.
QJsonObject filledJson()
{
    return QJsonObject{
        {QStringLiteral("number"), 7},
        {QStringLiteral("text"), QStringLiteral("grüße")},
        {QStringLiteral("real"), 2.5},
        {QStringLiteral("flag"), true},
        {QStringLiteral("colour"), 2},
        {QStringLiteral("options"), 3},
        {QStringLiteral("stamp"), QStringLiteral("2024-01-02T03:04:05.000Z")},
        {QStringLiteral("tags"), QJsonArray{QStringLiteral("x"), QStringLiteral("y")}},
        {QStringLiteral("extra"), QJsonObject{{QStringLiteral("k"), 1}}},
        {QStringLiteral("inner"), QJsonObject{{QStringLiteral("value"), 9}}},
        {QStringLiteral("readOnly"), 42},
    };
}

// Leaves out hidden, which differs by design after a round trip, and readOnly, which is constant.
// A failing QCOMPARE normally returns from this helper only: the test is marked as failed, yet the
// caller carries on with its next line.
void compareSamples(const Sample &actual, const Sample &expected)
{
    QCOMPARE(actual.number, expected.number);
    QCOMPARE(actual.text, expected.text);
    QCOMPARE(actual.real, expected.real);
    QCOMPARE(actual.flag, expected.flag);
    QCOMPARE(actual.colour, expected.colour);
    QCOMPARE(actual.options, expected.options);
    QCOMPARE(actual.stamp, expected.stamp);
    QCOMPARE(actual.tags, expected.tags);
    QCOMPARE(actual.extra, expected.extra);
    QCOMPARE(actual.inner.value, expected.inner.value);
}

} // namespace

class tst_GadgetConverter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void canConvert_data();
    void canConvert();
    void roundTrip();
    void derivedGadget();
    void storedAttribute();
    void validation_data();
    void validation();
    void emptyGadget();
    void nullValues();
    void pointerForm();
    void pointerFormFailures();
    void failedReadFreesGadget_data();
    void failedReadFreesGadget();
    void propertyFailureTrace();
};

void tst_GadgetConverter::initTestCase()
{
    // The pointer form creates instances through the registration under the class name.
    qRegisterMetaType<Sample>();
    // Needed by failedReadFreesGadget, which reads a Counted pointer. Unnamed must not be added to
    // these registrations, or pointerFormFailures would lose its precondition.
    qRegisterMetaType<Counted>();
}

void tst_GadgetConverter::canConvert_data()
{
    QTest::addColumn<int>("typeId");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("gadget") << qMetaTypeId<Sample>() << true;
    QTest::newRow("gadget pointer") << qMetaTypeId<Sample *>() << true;
    QTest::newRow("derived gadget") << qMetaTypeId<DerivedSample>() << true;
    // Qt's own value types must be refused even where Qt flags them as gadgets, as roundTrip
    // confirms for QLocale; otherwise this converter would write them property by property.
    QTest::newRow("QLocale") << int(QMetaType::QLocale) << false;
    QTest::newRow("QFont") << int(QMetaType::QFont) << false;
    QTest::newRow("QKeySequence") << int(QMetaType::QKeySequence) << false;
    QTest::newRow("int") << int(QMetaType::Int) << false;
    QTest::newRow("QObject*") << int(QMetaType::QObjectStar) << false;
    // The invalid type id has no meta-object at all and must simply give false.
    QTest::newRow("unknown") << int(QMetaType::UnknownType) << false;
}

void tst_GadgetConverter::canConvert()
{
    QFETCH(int, typeId);
    QFETCH(bool, accepted);
    QJsonGadgetConverter converter;
    QCOMPARE(converter.canConvert(typeId), accepted);
    // Null belongs to the list because a null gadget pointer is written as JSON null and has to be
    // readable again. The comparison also fixes the order of the two entries.
    QCOMPARE(converter.jsonTypes(), (QList<QJsonValue::Type>{QJsonValue::Object, QJsonValue::Null}));
}

void tst_GadgetConverter::roundTrip()
{
    // QLocale is flagged as a gadget by Qt, yet must not become an empty object here.
    QVERIFY(QMetaType(QMetaType::QLocale).flags() & QMetaType::IsGadget);

    QJsonSerializer serializer;
    const Sample sample = filledSample();
    const QJsonValue json = serializer.serialize(sample);
    QCOMPARE(json, QJsonValue(filledJson()));

    const Sample back = serializer.deserialize<Sample>(json);
    compareSamples(back, sample);
    // The sample holds 5, but the key was never written, so the new instance keeps its initial 0.
    QCOMPARE(back.hidden, 0);

    // The same serializer is switched over, so the output now carries names for enum and flags.
    serializer.setEnumAsString(true);
    const QJsonObject named = serializer.serialize(sample).toObject();
    QCOMPARE(named.value(QStringLiteral("colour")), QJsonValue(QStringLiteral("Blue")));
    QCOMPARE(named.value(QStringLiteral("options")), QJsonValue(QStringLiteral("Fast|Safe")));
    // Also proves the way back: the names "Blue" and "Fast|Safe" must be parsed into the values 2
    // and 3.
    compareSamples(serializer.deserialize<Sample>(named), sample);
}

void tst_GadgetConverter::derivedGadget()
{
    QJsonSerializer serializer;
    DerivedSample sample;
    // The cast selects Sample's assignment, which fills just the inherited part; a DerivedSample
    // cannot be assigned from a Sample directly.
    static_cast<Sample &>(sample) = filledSample();
    sample.more = 3;

    QJsonObject expected = filledJson();
    // Inherited and own properties share one flat object, so the expected JSON is the one of
    // Sample plus a single key.
    expected.insert(QStringLiteral("more"), 3);
    const QJsonValue json = serializer.serialize(sample);
    QCOMPARE(json, QJsonValue(expected));

    const auto back = serializer.deserialize<DerivedSample>(json);
    compareSamples(back, sample);
    QCOMPARE(back.more, 3);
}

void tst_GadgetConverter::storedAttribute()
{
    QJsonSerializer serializer;
    Simple simple{1, 2, 3};
    QCOMPARE(serializer.serialize(simple),
             QJsonValue(QJsonObject{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}}));

    // Not written, but still read.
    const QJsonObject withC{{QStringLiteral("c"), 8}};
    // Neither a nor b is in the input, which standard validation allows.
    QCOMPARE(serializer.deserialize<Simple>(withC).c, 8);

    // From here on STORED false no longer counts, so c is written with its 3 next to a and b.
    serializer.setIgnoreStoredAttribute(true);
    QCOMPARE(serializer.serialize(simple),
             QJsonValue(QJsonObject{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}, {QStringLiteral("c"), 3}}));
}

// An empty error column means the input is accepted. Such rows need "a":1 in their JSON, because
// validation checks that value after the read.
void tst_GadgetConverter::validation_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("ignoreStored");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("error");

    const QByteArray ok;
    const int none = QJsonSerializer::StandardValidation;
    const int noExtra = QJsonSerializer::NoExtraProperties;
    const int all = QJsonSerializer::AllProperties;
    const int full = QJsonSerializer::FullValidation2;

    QTest::newRow("standard: extra and missing keys") << none << false << QByteArray(R"({"a":1,"zz":3})") << ok;
    QTest::newRow("no extra: complete") << noExtra << false << QByteArray(R"({"a":1,"b":2,"c":3})") << ok;
    // QJsonObject keeps its keys sorted, so alpha is met before zeta although the text names zeta
    // first.
    QTest::newRow("no extra: first extra in key order")
        << noExtra << false << QByteArray(R"({"zeta":1,"a":1,"alpha":2})")
        << QByteArray("Found extra property alpha but extra properties are not allowed");
    QTest::newRow("no extra: missing is fine") << noExtra << false << QByteArray(R"({"a":1})") << ok;
    // The extra x passes, since AllProperties looks for missing keys and not for surplus ones; c
    // may be absent because it is not stored.
    QTest::newRow("all: stored ones suffice") << all << false << QByteArray(R"({"a":1,"b":2,"x":0})") << ok;
    // The key c is present but does not make up for anything: a and b are still reported, in the
    // order of their declaration.
    QTest::newRow("all: two missing")
        << all << false << QByteArray(R"({"c":1})")
        << QByteArray("Not all properties for Simple are present in the json object. Missing properties: a, b");
    QTest::newRow("all: ignoring stored requires every property")
        << all << true << QByteArray(R"({"a":1,"b":2})")
        << QByteArray("Not all properties for Simple are present in the json object. Missing properties: c");
    // "A" does not match a, so this input has an extra key as well as a missing one. The expected
    // message is the one about the extra key.
    QTest::newRow("keys are case-sensitive: extra")
        << full << false << QByteArray(R"({"A":1,"b":2})")
        << QByteArray("Found extra property A but extra properties are not allowed");
    QTest::newRow("keys are case-sensitive: missing")
        << all << false << QByteArray(R"({"A":1,"b":2})")
        << QByteArray("Not all properties for Simple are present in the json object. Missing properties: a");
    QTest::newRow("full: complete") << full << false << QByteArray(R"({"a":1,"b":2})") << ok;
}

void tst_GadgetConverter::validation()
{
    QFETCH(int, flags);
    QFETCH(bool, ignoreStored);
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, error);

    QJsonSerializer serializer;
    serializer.setValidationFlags(QJsonSerializer::ValidationFlags::fromInt(flags));
    serializer.setIgnoreStoredAttribute(ignoreStored);
    // The row decides the branch: without an expected error the read must succeed, otherwise its
    // message must match word for word, including the common prefix.
    if (error.isEmpty()) {
        const auto simple = serializer.deserializeFrom<Simple>(json);
        QCOMPARE(simple.a, 1);
    } else {
        QCOMPARE(messageOf([&] { serializer.deserializeFrom<Simple>(json); }),
                 "Failed to deserialize with error: " + error);
    }
}

void tst_GadgetConverter::emptyGadget()
{
    QJsonSerializer serializer;
    serializer.setValidationFlags(QJsonSerializer::FullValidation2);
    QCOMPARE(serializer.serialize(Empty{}), QJsonValue(QJsonObject{}));
    const QVariant back = serializer.deserialize(QJsonObject{}, qMetaTypeId<Empty>());
    // With no properties to compare, the type of the result is what shows that an Empty was really
    // made.
    QCOMPARE(back.metaType(), QMetaType::fromType<Empty>());
}

void tst_GadgetConverter::nullValues()
{
    QJsonSerializer serializer;
    // The cast keeps the static type Sample *, so the serializer sees a typed null pointer and not
    // a bare nullptr.
    QCOMPARE(serializer.serialize(static_cast<Sample *>(nullptr)), QJsonValue(QJsonValue::Null));

    // The result must be a valid variant that holds a null Sample *, not an empty variant, hence
    // the check of its type before its value.
    const QVariant pointer = serializer.deserialize(QJsonValue::Null, qMetaTypeId<Sample *>());
    QCOMPARE(pointer.metaType(), QMetaType::fromType<Sample *>());
    QCOMPARE(pointer.value<Sample *>(), nullptr);

    // A null gadget value is no value: the serializer refuses it unless defaults are allowed.
    QCOMPARE(messageOf([&] { serializer.deserialize(QJsonValue::Null, qMetaTypeId<Simple>()); }),
             QByteArray("Failed to deserialize with error: Failed to convert deserialized variant of type <unknown> to "
                        "property type Simple. Make shure to register converters with the QJsonSerializer::register* methods"));
    // With defaults allowed the same null gives a default-constructed Simple, so a is 0.
    serializer.setAllowDefaultNull(true);
    const QVariant value = serializer.deserialize(QJsonValue::Null, qMetaTypeId<Simple>());
    QCOMPARE(value.metaType(), QMetaType::fromType<Simple>());
    QCOMPARE(value.value<Simple>().a, 0);
}

void tst_GadgetConverter::pointerForm()
{
    QJsonSerializer serializer;
    Sample sample = filledSample();
    QCOMPARE(serializer.serialize(&sample), QJsonValue(filledJson()));

    const QVariant back = serializer.deserialize(filledJson(), qMetaTypeId<Sample *>());
    QCOMPARE(back.metaType(), QMetaType::fromType<Sample *>());
    // The caller owns the gadget that reading creates. A gadget has no parent to delete it, so the
    // unique_ptr has to.
    std::unique_ptr<Sample> created(back.value<Sample *>());
    QVERIFY(created);
    QVERIFY(created.get() != &sample);
    compareSamples(*created, sample);
}

void tst_GadgetConverter::pointerFormFailures()
{
    QJsonSerializer serializer;
    // Precondition: if anything had registered the class name, the read below would find the
    // gadget and not fail as expected.
    QVERIFY(!QMetaType::fromName("Unnamed").isValid());
    QCOMPARE(messageOf([&] { serializer.deserialize(QJsonObject{}, qMetaTypeId<Unnamed *>()); }),
             QByteArray("Failed to deserialize with error: Unable to get type of gadget from gadget-pointer typeUnnamed*"));

    // A value that is not the gadget: the converter is asked for the declared type, not the value's.
    QJsonGadgetConverter converter;
    const QJsonTypeConverter::SerializationHelper *helper = &serializer;
    QCOMPARE(messageOf([&] { converter.serialize(qMetaTypeId<Simple>(), QVariant(QStringLiteral("x")), helper); }),
             QByteArray("Failed to serialize with error: Data is not of the required gadget type Simple"));
    // canConvert refuses int, but a direct call can still ask for it; the converter must then
    // throw instead of working without a meta-object.
    QCOMPARE(messageOf([&] { converter.serialize(QMetaType::Int, QVariant(1), helper); }),
             QByteArray("Failed to serialize with error: Unable to get metaobject for type int"));
    QCOMPARE(messageOf([&] { converter.deserialize(QMetaType::Int, QJsonObject{}, nullptr, helper); }),
             QByteArray("Failed to deserialize with error: Unable to get metaobject for gadget typeint"));
}

// The rows fail for different reasons: a surplus key, a missing key, and a string where strict
// checking wants a number. Whatever the reason, the gadget made for the pointer must be freed.
void tst_GadgetConverter::failedReadFreesGadget_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("extra key") << int(QJsonSerializer::NoExtraProperties) << QByteArray(R"({"value":1,"x":2})");
    QTest::newRow("missing key") << int(QJsonSerializer::AllProperties) << QByteArray(R"({})");
    QTest::newRow("property fails") << int(QJsonSerializer::StrictBasicTypes) << QByteArray(R"({"value":"one"})");
}

void tst_GadgetConverter::failedReadFreesGadget()
{
    QFETCH(int, flags);
    QFETCH(QByteArray, json);

    QJsonSerializer serializer;
    serializer.setValidationFlags(QJsonSerializer::ValidationFlags::fromInt(flags));
    const int before = Counted::alive;
    // Makes sure the read did fail; the counter would prove nothing about cleaning up otherwise.
    QVERIFY(messageOf([&] { serializer.deserializeFrom(json, qMetaTypeId<Counted *>()); }) != "no exception");
    QCOMPARE(Counted::alive, before);

    // The same input without the check succeeds and hands the instance to the caller.
    serializer.setValidationFlags(QJsonSerializer::StandardValidation);
    std::unique_ptr<Counted> created(serializer.deserializeFrom(R"({"value":4})", qMetaTypeId<Counted *>()).value<Counted *>());
    QVERIFY(created);
    QCOMPARE(created->value, 4);
    // Exactly one instance more than at the start: the one handed to the caller, with no temporary
    // copy left alive.
    QCOMPARE(Counted::alive, before + 1);
}

// The text "nine" fails two levels down, in Sample's inner and there in value. The trace must list
// both steps from the outside in, so its first entry is inner and its second value.
void tst_GadgetConverter::propertyFailureTrace()
{
    QJsonSerializer serializer;
    serializer.setValidationFlags(QJsonSerializer::StrictBasicTypes);
    try {
        serializer.deserializeFrom<Sample>(R"({"inner":{"value":"nine"}})");
        QFAIL("no exception");
    } catch (const QJsonDeserializationException &e) {
        const auto trace = e.propertyTrace();
        QCOMPARE(trace.size(), 2);
        QCOMPARE(trace.at(0).first, QByteArray("inner"));
        QCOMPARE(trace.at(1).first, QByteArray("value"));
    }
}

QTEST_GUILESS_MAIN(tst_GadgetConverter)
#include "tst_gadgetconverter.moc"
