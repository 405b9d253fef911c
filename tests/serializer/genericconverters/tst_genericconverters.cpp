// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include <qjsonexceptioncontext.h>
#include <qjsonpairconverter.h>
#include <qjsonserializer.h>
#include <qjsonstdoptionalconverter.h>
#include <qjsonstdtupleconverter.h>
#include <qjsonstdvariantconverter.h>

#include <korvextestsupport.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtTest>

#include <optional>
#include <tuple>
#include <variant>

// Records the trace open while it is read, as the alternative after a rejected one.
struct Probe
{
    // Travels in JSON as the letter p followed by the number, so v = 9 is "p9".
    int v = 0;
    // std::variant can be compared only if its alternatives can, and a test compares IntOrProbe
    // values.
    friend bool operator==(const Probe &a, const Probe &b) { return a.v == b.v; }
};
Q_DECLARE_METATYPE(Probe)

using Trace = QJsonSerializerException::PropertyTrace;
using IntOrString = std::variant<int, QString>;
using StringOrInt = std::variant<QString, int>;
using IntOrProbe = std::variant<int, Probe>;
using Triple = std::tuple<int, QString, bool>;
using CommaTuple = std::tuple<int, QMap<QString, int>>;
using CommaVariant = std::variant<QMap<QString, int>, int>;
using IntOrNoString = std::variant<int, std::optional<QString>>;

// Lets a trace be a test data column, which Qt Test stores by metatype.
Q_DECLARE_METATYPE(Trace)

namespace {

// Reads and writes Probe and notes the trace that was open at its last read. This gives a test a
// view from inside a variant's alternative, which is gone once deserialize() has returned.
class ProbeConverter : public QJsonTypeConverter
{
public:
    bool canConvert(int metaTypeId) const override { return metaTypeId == qMetaTypeId<Probe>(); }
    // Names strings as the one JSON kind a Probe is read from, matching what serialize() writes.
    QList<QJsonValue::Type> jsonTypes() const override
    {
        static const QList<QJsonValue::Type> kinds{QJsonValue::String};
        return kinds;
    }
    QJsonValue serialize(int, const QVariant &value, const SerializationHelper *) const override
    {
        return QLatin1Char('p') + QString::number(value.value<Probe>().v);
    }
    QVariant deserialize(int, const QJsonValue &value, QObject *, const SerializationHelper *) const override
    {
        // Must be taken here, while the frames are open; they are closed by the time the outer
        // call returns.
        seen = QJsonExceptionContext::currentContext();
        // Drops the leading letter: "p9" gives 9. A remainder that is not a number gives 0.
        return QVariant::fromValue(Probe{value.toString().mid(1).toInt()});
    }

    // Mutable because deserialize() is const. Each read overwrites it, so it shows only the latest
    // one.
    mutable Trace seen;
};

using KorvexTest::failureOf;
using KorvexTest::messageOf;

// Builds an expected trace; the frames are given from the outermost to the innermost.
Trace traceOf(std::initializer_list<std::pair<QByteArray, QByteArray>> frames)
{
    Trace trace;
    for (const auto &frame : frames)
        trace.push(frame);
    return trace;
}

// The generic form that the converters hand on: a QVariant whose value is a QVariant.
QVariant wrapped(QVariant inner)
{
    // Plain construction from a QVariant would copy it, not nest it. Naming the metatype makes the
    // outer variant hold inner as its value, and the constructor copies from the pointer, so the
    // local parameter may go away.
    return QVariant(QMetaType::fromType<QVariant>(), &inner);
}

// Deduces the type exactly, so the type id in the QVariant is the one a test later reads back
// with.
template <typename T>
QVariant value(const T &v)
{
    return QVariant::fromValue(v);
}

} // namespace

class tst_GenericConverters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void roundTrip_data();
    void roundTrip();
    void registeringTwiceIsHarmless();
    void qvariantTargetTakesValueAsIs();

    void variantFirstThatReads_data();
    void variantFirstThatReads();
    void variantRejectionLeavesTraceAsBefore();
    void variantAllRejected();

    void memberTraceHints_data();
    void memberTraceHints();

    void pairSizeError_data();
    void pairSizeError();
    void tupleCountMismatch_data();
    void tupleCountMismatch();
    void directCallErrors_data();
    void directCallErrors();
    void unregisteredTypes_data();
    void unregisteredTypes();

private:
    // Shared by the tests and left with its default flags; the test that needs other flags makes
    // its own serializer.
    QJsonSerializer serializer;
    // Kept here as well as in the serializer, so that a test can look at seen after a read.
    QSharedPointer<ProbeConverter> probe;
};

// Registers the containers the tests read and write. std::optional<double>, std::tuple<int,
// double> and std::variant<double, bool> have to stay out of this list, because
// unregisteredTypes() expects them to fail.
void tst_GenericConverters::initTestCase()
{
    QJsonSerializer::registerPairConverters<int, QString>();
    QJsonSerializer::registerPairConverters<double, bool>();
    QJsonSerializer::registerPairConverters<int, std::optional<QString>>();
    QJsonSerializer::registerPairConverters<QString, std::tuple<int, bool>>();
    QJsonSerializer::registerPairConverters<int, int>();
    // Opaque has no JSON form, but the pair around it is registered so that a write gets as far as
    // the member whose trace is checked.
    QJsonSerializer::registerPairConverters<Opaque, int>();
    QJsonSerializer::registerPairConverters<int, IntOrString>();
    QJsonSerializer::registerPairConverters<int, IntOrProbe>();
    QJsonSerializer::registerPairConverters<QByteArray, QSize>();
    QJsonSerializer::registerOptionalConverters<int>();
    QJsonSerializer::registerOptionalConverters<QString>();
    QJsonSerializer::registerOptionalConverters<std::pair<int, QString>>();
    QJsonSerializer::registerOptionalConverters<IntOrString>();
    QJsonSerializer::registerOptionalConverters<QVariant>();
    QJsonSerializer::registerOptionalConverters<Opaque>();
    QJsonSerializer::registerTupleConverters<int, QString, bool>();
    QJsonSerializer::registerTupleConverters<int>();
    QJsonSerializer::registerTupleConverters<int, int>();
    QJsonSerializer::registerTupleConverters<std::optional<int>, QString>();
    QJsonSerializer::registerTupleConverters<QVariant, int>();
    QJsonSerializer::registerTupleConverters<int, Opaque>();
    QJsonSerializer::registerTupleConverters<int, QMap<QString, int>>();
    // Needed for the empty tuple rows, which expect a count mismatch and not the message for an
    // unregistered type.
    QJsonSerializer::registerTupleConverters<>();
    QJsonSerializer::registerVariantConverters<int, QString>();
    QJsonSerializer::registerVariantConverters<QString, int>();
    QJsonSerializer::registerVariantConverters<int, double>();
    QJsonSerializer::registerVariantConverters<int, Opaque>();
    QJsonSerializer::registerVariantConverters<int, Probe>();
    QJsonSerializer::registerVariantConverters<QMap<QString, int>, int>();
    QJsonSerializer::registerVariantConverters<int, std::optional<QString>>();
    QJsonSerializer::registerVariantConverters<int, QVariant>();

    probe.reset(new ProbeConverter);
    // Added to this one serializer, whereas the registrations above are static calls that serve
    // other serializers as well.
    serializer.addJsonTypeConverter(probe);
}

// Each row is checked in both directions, so its JSON must read back to exactly the same value and
// type. Pairs and tuples become arrays, while optionals and variants add no layer of their own:
// std::optional<int>(5) is just 5.
void tst_GenericConverters::roundTrip_data()
{
    QTest::addColumn<QVariant>("data");
    QTest::addColumn<QJsonValue>("json");

    QTest::newRow("pair") << value(std::pair<int, QString>(1, QStringLiteral("a")))
                          << QJsonValue(QJsonArray{1, QStringLiteral("a")});
    QTest::newRow("QPair") << value(QPair<double, bool>(2.5, true)) << QJsonValue(QJsonArray{2.5, true});
    QTest::newRow("optional value") << value(std::optional<int>(5)) << QJsonValue(5);
    QTest::newRow("optional empty") << value(std::optional<int>()) << QJsonValue(QJsonValue::Null);
    QTest::newRow("optional string") << value(std::optional<QString>(QStringLiteral("x")))
                                     << QJsonValue(QStringLiteral("x"));
    QTest::newRow("tuple") << value(Triple(1, QStringLiteral("a"), true))
                           << QJsonValue(QJsonArray{1, QStringLiteral("a"), true});
    QTest::newRow("tuple of one") << value(std::tuple<int>(4)) << QJsonValue(QJsonArray{4});
    QTest::newRow("variant int") << value(IntOrString(3)) << QJsonValue(3);
    // Text that does not look like a number, because the int alternative comes first and would
    // take "7" as 7.
    QTest::newRow("variant string") << value(IntOrString(QStringLiteral("abc")))
                                    << QJsonValue(QStringLiteral("abc"));

    // An empty optional inside a pair keeps its place as null, so the array still has the two
    // elements a pair requires.
    QTest::newRow("pair of optional, empty") << value(std::pair<int, std::optional<QString>>(1, std::nullopt))
                                             << QJsonValue(QJsonArray{1, QJsonValue::Null});
    QTest::newRow("pair of optional, set")
        << value(std::pair<int, std::optional<QString>>(1, QStringLiteral("x")))
        << QJsonValue(QJsonArray{1, QStringLiteral("x")});
    QTest::newRow("pair of tuple") << value(std::pair<QString, std::tuple<int, bool>>(QStringLiteral("k"), {7, false}))
                                   << QJsonValue(QJsonArray{QStringLiteral("k"), QJsonArray{7, false}});
    QTest::newRow("optional pair") << value(std::optional<std::pair<int, QString>>({2, QStringLiteral("b")}))
                                   << QJsonValue(QJsonArray{2, QStringLiteral("b")});
    QTest::newRow("optional variant") << value(std::optional<IntOrString>(QStringLiteral("s")))
                                      << QJsonValue(QStringLiteral("s"));
    QTest::newRow("tuple of optional") << value(std::tuple<std::optional<int>, QString>(std::nullopt, QStringLiteral("t")))
                                       << QJsonValue(QJsonArray{QJsonValue::Null, QStringLiteral("t")});
    QTest::newRow("pair of variant") << value(std::pair<int, IntOrString>(1, QStringLiteral("v")))
                                     << QJsonValue(QJsonArray{1, QStringLiteral("v")});
    // Reading null back passes over int and yields the optional alternative, empty.
    QTest::newRow("variant of optional") << value(IntOrNoString(std::optional<QString>()))
                                         << QJsonValue(QJsonValue::Null);

    // The two bytes of "ab" are 16 bits, which Base64 writes as three characters and one padding
    // sign: YWI=. QSize becomes an object with its two sides.
    QTest::newRow("members through their converters")
        << value(std::pair<QByteArray, QSize>(QByteArrayLiteral("ab"), QSize(1, 2)))
        << QJsonValue(QJsonArray{QStringLiteral("YWI="), QJsonObject{{QStringLiteral("width"), 1}, {QStringLiteral("height"), 2}}});
    QTest::newRow("tuple of QVariant") << value(std::tuple<QVariant, int>(QStringLiteral("any"), 2))
                                       << QJsonValue(QJsonArray{QStringLiteral("any"), 2});
    QTest::newRow("optional QVariant") << value(std::optional<QVariant>(QVariant(true))) << QJsonValue(true);
    // QVariant has to come after int here: it takes a value as it is, so as the first alternative
    // it would leave nothing for int.
    QTest::newRow("variant QVariant alternative") << value(std::variant<int, QVariant>(QVariant(QStringLiteral("q"))))
                                                  << QJsonValue(QStringLiteral("q"));
}

void tst_GenericConverters::roundTrip()
{
    QFETCH(QVariant, data);
    QFETCH(QJsonValue, json);

    QCOMPARE(serializer.serialize(data), json);
    // The target type comes from the row's own value, so the table needs no separate type column.
    const QVariant back = serializer.deserialize(json, data.userType());
    // Compared before the values, as QVariant's == can call two different numeric types equal.
    QCOMPARE(back.userType(), data.userType());
    QCOMPARE(back, data);
}

void tst_GenericConverters::registeringTwiceIsHarmless()
{
    // Turns any later warning in this test into a failure, so it must precede the registrations.
    // Qt warns when a converter is registered twice for the same two types; a repeated
    // registration therefore has to leave the existing one alone.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QJsonSerializer::registerPairConverters<int, QString>();
    QJsonSerializer::registerOptionalConverters<int>();
    QJsonSerializer::registerTupleConverters<int, QString, bool>();
    QJsonSerializer::registerVariantConverters<int, QString>();
    // Nested registrations arrive twice too: the pair registers its optional member again.
    QJsonSerializer::registerPairConverters<int, std::optional<QString>>();

    // After the repeats a pair must still make the trip to JSON and back.
    const auto pair = value(std::pair<int, QString>(1, QStringLiteral("a")));
    QCOMPARE(serializer.deserialize(serializer.serialize(pair), pair.userType()), pair);
}

void tst_GenericConverters::qvariantTargetTakesValueAsIs()
{
    // Members of type QVariant are read with that type id; Qt itself converts nothing to QVariant.
    const QVariant text = serializer.deserialize(QJsonValue(QStringLiteral("x")), QMetaType::QVariant);
    QCOMPARE(text, QVariant(QStringLiteral("x")));
    // Compared as an int, so the check does not depend on which numeric type the QVariant holds.
    const QVariant number = serializer.deserialize(QJsonValue(3), QMetaType::QVariant);
    QCOMPARE(number.toInt(), 3);
}

// Alternatives are tried in the order they are declared and the first that reads wins, however
// well a later one would fit. The strict column turns on StrictBasicTypes, which stops text from
// being read as a number.
void tst_GenericConverters::variantFirstThatReads_data()
{
    QTest::addColumn<QJsonValue>("json");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("strict");

    QTest::newRow("number reads as the int") << QJsonValue(5) << value(IntOrString(5)) << false;
    QTest::newRow("text rejected by int") << QJsonValue(QStringLiteral("abc"))
                                          << value(IntOrString(QStringLiteral("abc"))) << false;
    // Without strict checks "7" converts to the int 7, though the QString alternative would keep
    // it as it is.
    QTest::newRow("numeric text reads as the int") << QJsonValue(QStringLiteral("7")) << value(IntOrString(7)) << false;
    // The same text as in the row above: int now refuses it, so it ends up as the string.
    QTest::newRow("strict int rejects text") << QJsonValue(QStringLiteral("7"))
                                             << value(IntOrString(QStringLiteral("7"))) << true;
    // With QString declared first, the number 5 becomes the text "5", and the int alternative gets
    // no turn.
    QTest::newRow("first wins over the closer fit") << QJsonValue(5) << value(StringOrInt(QStringLiteral("5"))) << false;
    // The type name has a comma inside QMap<QString,int>, so its comma-separated parts are not the
    // two alternatives. The 5 must still arrive in the int alternative.
    QTest::newRow("unknown alternative ends the search") << QJsonValue(5) << value(CommaVariant(5)) << false;
    QTest::newRow("null falls through to the optional")
        << QJsonValue(QJsonValue::Null) << value(IntOrNoString(std::optional<QString>())) << false;
}

void tst_GenericConverters::variantFirstThatReads()
{
    QFETCH(QJsonValue, json);
    QFETCH(QVariant, expected);
    QFETCH(bool, strict);

    // A serializer of its own, so the strict flag does not carry over to other rows and tests.
    QJsonSerializer reader;
    if (strict)
        reader.setValidationFlags(QJsonSerializer::StrictBasicTypes);
    // The comparison below also covers which alternative is active: std::variant treats an int 7
    // and a string "7" as different.
    const QVariant result = reader.deserialize(json, expected.userType());
    QCOMPARE(result, expected);
}

void tst_GenericConverters::variantRejectionLeavesTraceAsBefore()
{
    // int rejects the string, so Probe reads it: only the frames of the path to Probe are open.
    const auto result = serializer.deserialize(QJsonArray{1, QStringLiteral("p9")},
                                               qMetaTypeId<std::pair<int, IntOrProbe>>());
    const auto expectedValue = std::make_pair(1, IntOrProbe(Probe{9}));
    QCOMPARE((result.value<std::pair<int, IntOrProbe>>()), expectedValue);

    // The name is taken from the metatype, so that it is spelled as in the trace.
    const QByteArray variantName = QMetaType::fromType<IntOrProbe>().name();
    // The entry second is the pair's member and <Probe> the alternative being tried. A leftover
    // <int> from the rejected attempt, or first from the finished member, would make the traces
    // differ.
    const Trace expected = traceOf({{"second", variantName}, {"<Probe>", "Probe"}});
    QCOMPARE(probe->seen, expected);
    QVERIFY(QJsonExceptionContext::currentContext().isEmpty());
}

void tst_GenericConverters::variantAllRejected()
{
    // Neither alternative reads an object: int and QString both refuse {}, while the 1 in front is
    // fine for the pair's first member.
    const KorvexTest::Failure failure = failureOf(
        [&] { serializer.deserialize(QJsonArray{1, QJsonObject{}}, qMetaTypeId<std::pair<int, IntOrString>>()); });
    const QByteArray variantName = QMetaType::fromType<IntOrString>().name();
    QCOMPARE(failure.message, "Failed to deserialize with error: Failed to deserialze value to " + variantName
                                  + " because all possible sub-type converters rejected the passed value.");
    // The rejected alternatives' frames are gone; the failure sits in the pair's member.
    QCOMPARE(failure.trace, traceOf({{"second", variantName}}));
    QVERIFY(QJsonExceptionContext::currentContext().isEmpty());

    // Without a pair around it the variant is the root value; "abc" converts to neither int nor
    // double.
    QCOMPARE(messageOf([&] { serializer.deserialize(QJsonValue(QStringLiteral("abc")), qMetaTypeId<std::variant<int, double>>()); }),
             "Failed to deserialize with error: Failed to deserialze value to std::variant<int,double>"
             " because all possible sub-type converters rejected the passed value.");
}

// Rows with valid data are written and do not use json and typeId; the others are read from json
// as typeId.
void tst_GenericConverters::memberTraceHints_data()
{
    QTest::addColumn<QVariant>("data");
    QTest::addColumn<QJsonValue>("json");
    QTest::addColumn<int>("typeId");
    QTest::addColumn<Trace>("trace");

    // Writing: Opaque has no JSON form, so the member holding it fails.
    QTest::newRow("write pair first") << value(std::pair<Opaque, int>()) << QJsonValue() << 0
                                      << traceOf({{"first", "Opaque"}});
    // Element names count from 0. The int at <0> is written and its frame closed before <1> fails.
    QTest::newRow("write tuple element") << value(std::tuple<int, Opaque>()) << QJsonValue() << 0
                                         << traceOf({{"<1>", "Opaque"}});
    QTest::newRow("write optional value") << value(std::optional<Opaque>(Opaque{})) << QJsonValue() << 0
                                          << traceOf({{"value", "Opaque"}});
    // A variant names the frame after the type it holds, in angle brackets, where an optional uses
    // the fixed word value.
    QTest::newRow("write variant alternative") << value(std::variant<int, Opaque>(Opaque{})) << QJsonValue() << 0
                                               << traceOf({{"<Opaque>", "Opaque"}});

    // Reading: a string that does not convert to int.
    const QJsonValue text(QStringLiteral("x"));
    // The 1 reads as an int, so the failure belongs to the second member.
    QTest::newRow("read pair second") << QVariant() << QJsonValue(QJsonArray{1, text})
                                      << qMetaTypeId<std::pair<int, int>>() << traceOf({{"second", "int"}});
    QTest::newRow("read tuple element") << QVariant() << QJsonValue(QJsonArray{1, text})
                                        << qMetaTypeId<std::tuple<int, int>>() << traceOf({{"<1>", "int"}});
    QTest::newRow("read optional value") << QVariant() << text << qMetaTypeId<std::optional<int>>()
                                         << traceOf({{"value", "int"}});
}

void tst_GenericConverters::memberTraceHints()
{
    QFETCH(QVariant, data);
    QFETCH(QJsonValue, json);
    QFETCH(int, typeId);
    QFETCH(Trace, trace);

    Trace actual;
    // An invalid QVariant in data marks a read; write rows put a valid one there, even when it
    // holds a default value.
    if (data.isValid())
        actual = failureOf([&] { serializer.serialize(data); }).trace;
    else
        actual = failureOf([&] { serializer.deserialize(json, typeId); }).trace;
    QCOMPARE(actual, trace);
}

// Too few and too many elements: lengths 0, 1 and 3 must give the same message, so nothing is
// padded or cut off.
void tst_GenericConverters::pairSizeError_data()
{
    QTest::addColumn<QJsonValue>("json");

    QTest::newRow("empty") << QJsonValue(QJsonArray{});
    QTest::newRow("one") << QJsonValue(QJsonArray{1});
    QTest::newRow("three") << QJsonValue(QJsonArray{1, QStringLiteral("a"), 3});
}

void tst_GenericConverters::pairSizeError()
{
    QFETCH(QJsonValue, json);
    QCOMPARE(messageOf([&] { serializer.deserialize(json, qMetaTypeId<std::pair<int, QString>>()); }),
             "Failed to deserialize with error: Json array must have exactly 2 elements to be read as a pair");
}

// Two counts are compared: the types found in the tuple's name and the elements in the array or
// value. Both numbers appear in the message.
void tst_GenericConverters::tupleCountMismatch_data()
{
    QTest::addColumn<QVariant>("data");
    QTest::addColumn<QJsonValue>("json");
    QTest::addColumn<int>("typeId");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("read two for three") << QVariant() << QJsonValue(QJsonArray{1, QStringLiteral("a")})
                                        << qMetaTypeId<Triple>()
                                        << QByteArray("Failed to deserialize with error: Element count mismatch on value "
                                                      "for type std::tuple<int,QString,bool>. Detected 3 types for the "
                                                      "tuple, but the json array has 2 elements");
    // Extra elements are refused like missing ones: 4 against 3.
    QTest::newRow("read four for three") << QVariant() << QJsonValue(QJsonArray{1, QStringLiteral("a"), true, 4})
                                         << qMetaTypeId<Triple>()
                                         << QByteArray("Failed to deserialize with error: Element count mismatch on value "
                                                       "for type std::tuple<int,QString,bool>. Detected 3 types for the "
                                                       "tuple, but the json array has 4 elements");
    // The expected 3 matches the name split at its commas: int, QMap<QString and int>. The tuple
    // itself has 2 elements.
    QTest::newRow("write comma in element type") << value(CommaTuple(1, {})) << QJsonValue() << 0
                                                 << QByteArray("Failed to serialize with error: Element count mismatch on "
                                                               "value for type std::tuple<int,QMap<QString,int>>. Detected 3 "
                                                               "types for the tuple, but the passed value has 2 elements");
    // Nothing between the angle brackets still counts as one type, against 0 elements, so an empty
    // tuple is refused.
    QTest::newRow("write empty tuple") << value(std::tuple<>()) << QJsonValue() << 0
                                       << QByteArray("Failed to serialize with error: Element count mismatch on value for "
                                                     "type std::tuple<>. Detected 1 types for the tuple, but the passed "
                                                     "value has 0 elements");
    QTest::newRow("read empty tuple") << QVariant() << QJsonValue(QJsonArray{}) << qMetaTypeId<std::tuple<>>()
                                      << QByteArray("Failed to deserialize with error: Element count mismatch on value for "
                                                    "type std::tuple<>. Detected 1 types for the tuple, but the json array "
                                                    "has 0 elements");
}

void tst_GenericConverters::tupleCountMismatch()
{
    QFETCH(QVariant, data);
    QFETCH(QJsonValue, json);
    QFETCH(int, typeId);
    QFETCH(QByteArray, message);

    if (data.isValid())
        QCOMPARE(messageOf([&] { serializer.serialize(data); }), message);
    else
        QCOMPARE(messageOf([&] { serializer.deserialize(json, typeId); }), message);
}

// The row names also select the call in directCallErrors(), so renaming one here needs the same
// change there.
void tst_GenericConverters::directCallErrors_data()
{
    QTest::addColumn<QByteArray>("message");

    // Only a caller handing values straight to a converter can reach these.
    QTest::newRow("optional holds another type")
        << QByteArray("Failed to serialize with error: Invalid value given for type std::optional<int> - was QString, "
                      "which is not the optionals value type (int)");
    QTest::newRow("variant holds no alternative")
        << QByteArray("Failed to serialize with error: Invalid value given for type std::variant<int,QString> - was "
                      "double, which is not a type of the given variant");
    QTest::newRow("tuple write without types")
        << QByteArray("Failed to serialize with error: Failed to extract element types from int");
    QTest::newRow("tuple read without types")
        << QByteArray("Failed to deserialize with error: Failed to extract element types from int");
    QTest::newRow("pair read from a non-array")
        << QByteArray("Failed to deserialize with error: Json array must have exactly 2 elements to be read as a pair");
}

void tst_GenericConverters::directCallErrors()
{
    QFETCH(QByteArray, message);

    // The serializer itself serves as the helper that is handed to the converters.
    const QJsonTypeConverter::SerializationHelper *helper = &serializer;
    const QByteArray row = QTest::currentDataTag();
    // Each lambda captures by reference and is run by messageOf() below, while the locals still
    // exist.
    std::function<void()> call;
    if (row == "optional holds another type") {
        call = [&] {
            // A QString sits where std::optional<int> would hold an int; both type names appear in
            // the message.
            QJsonStdOptionalConverter().serialize(qMetaTypeId<std::optional<int>>(), wrapped(QStringLiteral("no")), helper);
        };
    } else if (row == "variant holds no alternative") {
        // 2.5 is a double, neither of the alternatives int and QString, so it is refused and not
        // rounded to an int.
        call = [&] { QJsonStdVariantConverter().serialize(qMetaTypeId<IntOrString>(), wrapped(2.5), helper); };
    } else if (row == "tuple write without types") {
        // The type id is that of a plain int, which has no element types to extract.
        call = [&] { QJsonStdTupleConverter().serialize(QMetaType::Int, QVariant(1), helper); };
    } else if (row == "tuple read without types") {
        call = [&] { QJsonStdTupleConverter().deserialize(QMetaType::Int, QJsonArray{1}, nullptr, helper); };
    } else {
        call = [&] {
            // The number 1 is no array and gets the same message as an array of the wrong length.
            QJsonPairConverter().deserialize(qMetaTypeId<std::pair<int, QString>>(), QJsonValue(1), nullptr, helper);
        };
    }
    QCOMPARE(messageOf(call), message);
}

// These types are not registered in initTestCase(). Registration is a static call that outlasts
// the test making it, so registering one of them in a test that runs earlier would let the write
// succeed and its row fail.
void tst_GenericConverters::unregisteredTypes_data()
{
    QTest::addColumn<QVariant>("data");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("optional") << value(std::optional<double>(1.5))
                              << QByteArray("Failed to serialize with error: Failed to convert type "
                                            "std::optional<double> to a QVariant. Make shure to register optional types "
                                            "via QJsonSerializer::registerOptionalConverters");
    QTest::newRow("tuple") << value(std::tuple<int, double>(1, 2.0))
                           << QByteArray("Failed to serialize with error: Failed to convert type std::tuple<int,double> "
                                         "to a variant list. Make shure to register tuple types via "
                                         "QJsonSerializer::registerTupleConverters");
    QTest::newRow("variant") << value(std::variant<double, bool>(1.5))
                             << QByteArray("Failed to serialize with error: Failed to convert type "
                                           "std::variant<double,bool> to a QVariant. Make shure to register variant "
                                           "types via QJsonSerializer::registerVariantConverters");
}

void tst_GenericConverters::unregisteredTypes()
{
    QFETCH(QVariant, data);
    QFETCH(QByteArray, message);
    QCOMPARE(messageOf([&] { serializer.serialize(data); }), message);
}

// Runs the tests with a QCoreApplication and no GUI. The moc file is included because a Q_OBJECT
// class defined in a .cpp needs its generated code in the same translation unit.
QTEST_GUILESS_MAIN(tst_GenericConverters)

#include "tst_genericconverters.moc"
