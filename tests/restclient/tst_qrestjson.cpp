// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include <korvexfailure.h>
#include <qjsonwrapperconverter.h>
#include <qrestjson.h>

#include <qjsongadgetconverter.h>
#include <qjsonserializer.h>

#include <QtCore/qjsonobject.h>
#include <QtTest>


// Checks how QRestJson turns JSON text into gadgets and back, chiefly how QJsonWrapperConverter
// reads a QVariant property as the sub-type registered for it. The registry is shared by the
// process, so initTestCase() fills it before the tests run, and each test then reads or writes an
// envelope type whose registration differs in one point. Each test makes its own QRestJson, so
// flags set on one serializer do not reach the next test. Failures are compared through the
// exception text that messageOf() returns.
class Item
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(int count MEMBER count)
public:
    QString name;
    int count = 0;
    // QCOMPARE uses this directly, and the QVariant comparisons in typedRoundTrip() reach it
    // through the meta type; without it, two variants holding equal items would compare as
    // different.
    friend bool operator==(const Item &a, const Item &b) { return a.name == b.name && a.count == b.count; }
};

// One gadget type per registration: the registry is process-wide and never forgets.
#define ENVELOPE(Name)                                 \
    class Name                                         \
    {                                                  \
        Q_GADGET                                       \
        Q_PROPERTY(int code MEMBER code)               \
        Q_PROPERTY(QVariant data MEMBER data)          \
    public:                                            \
        int code = 0;                                  \
        QVariant data = QStringLiteral("untouched");   \
    };

// Wrapped, Twice and Written end up with Item as the sub-type of "data", Skipped has Void,
// WrongCase is registered under a name with another case, and Plain is left unregistered as the
// reference. Since nothing can be unregistered, a test that needs another registration needs
// another type here.
ENVELOPE(Wrapped)
ENVELOPE(Skipped)
ENVELOPE(WrongCase)
ENVELOPE(Twice)
ENVELOPE(Plain)
ENVELOPE(Written)

class WrappedPointer
{
    Q_GADGET
    Q_PROPERTY(QVariant data MEMBER data)
public:
    QVariant data;
};

Q_DECLARE_METATYPE(WrappedPointer *)

namespace {

using KorvexTest::failureOf;
using KorvexTest::messageOf;

// The "data" object fits Item, so one text serves both outcomes: it reads as an Item where the
// sub-type applies and as a QVariantMap where it does not.
const QByteArray envelopeText = R"({"code":2,"data":{"name":"pear","count":3}})";

} // namespace

class tst_QRestJson : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void wrappedPropertyReadsAsSubtype();
    void wrappedPointerType();
    void voidSubtypeSkips_data();
    void voidSubtypeSkips();
    void wrappedNameIsCaseSensitive();
    void laterRegistrationWins();
    void serializeEqualsGadgetConverter();
    void unregisteredGadgetIsNotTaken();
    void onlyRestJsonHasTheWrapper();
    void converterInterface();
    void flags();
    void validateBase64();
    void typedRoundTrip_data();
    void typedRoundTrip();
    void malformedText_data();
    void malformedText();
};

void tst_QRestJson::initTestCase()
{
    // Registrations are keyed by the meta type id of the envelope, so each of these lines affects
    // one type and leaves the others alone.
    QJsonWrapperConverter::registerWrapper(qMetaTypeId<Wrapped>(), "data", qMetaTypeId<Item>());
    QJsonWrapperConverter::registerWrapper(qMetaTypeId<Skipped>(), "data", QMetaType::Void);
    QJsonWrapperConverter::registerWrapper(qMetaTypeId<WrongCase>(), "Data", qMetaTypeId<Item>());
    // The order of these two lines is the point: Void first, then Item. Swapped, Twice would end
    // up skipping "data" and laterRegistrationWins() would fail.
    QJsonWrapperConverter::registerWrapper(qMetaTypeId<Twice>(), "data", QMetaType::Void);
    QJsonWrapperConverter::registerWrapper(qMetaTypeId<Twice>(), "data", qMetaTypeId<Item>());
    QJsonWrapperConverter::registerWrapper(qMetaTypeId<Written>(), "data", qMetaTypeId<Item>());
    qRegisterMetaType<WrappedPointer>();
    // The key is the id of the pointer type, because that is the type wrappedPointerType() asks
    // fromJson() for.
    QJsonWrapperConverter::registerWrapper(qMetaTypeId<WrappedPointer *>(), "data", qMetaTypeId<Item>());
}

void tst_QRestJson::wrappedPropertyReadsAsSubtype()
{
    QRestJson json;
    const auto envelope = json.fromJson<Wrapped>(envelopeText);
    QCOMPARE(envelope.code, 2);
    // Checked before the value, since value<Item>() on a variant of an unrelated type quietly
    // gives a default Item and would hide what was really stored.
    QCOMPARE(envelope.data.metaType(), QMetaType::fromType<Item>());
    QCOMPARE(envelope.data.value<Item>(), (Item{QStringLiteral("pear"), 3}));

    // A failure inside the wrapped value carries its frame, named after the property, as the
    // gadget converter names a property declared as the sub-type.
    json.serializer()->setValidationFlags(QJsonSerializer::NoExtraProperties);
    try {
        // "count" is missing here too, but NoExtraProperties alone does not ask for it, so
        // "colour" is the only thing to complain about.
        json.fromJson<Wrapped>(R"({"data":{"name":"pear","colour":"green"}})");
        QFAIL("an extra key inside the wrapped value must throw");
    } catch (const QJsonDeserializationException &e) {
        QCOMPARE(e.message(), QByteArray("Failed to deserialize with error: Found extra property colour but extra properties are not allowed"));
        QVERIFY(e.propertyTrace().contains({QByteArray("data"), QByteArray("Item")}));
    }
}

// Reading to a pointer type creates the gadget on the heap and hands it to the caller, who deletes
// it; a JSON null creates nothing and gives a null pointer.
void tst_QRestJson::wrappedPointerType()
{
    QRestJson json;
    auto *envelope = json.fromJson<WrappedPointer *>(R"({"data":{"name":"fig","count":1}})");
    QVERIFY(envelope);
    QCOMPARE(envelope->data.value<Item>(), (Item{QStringLiteral("fig"), 1}));
    delete envelope;
    QCOMPARE(json.fromJson<WrappedPointer *>("null"), nullptr);
}

// An empty error column marks a row that must be read without an exception.
void tst_QRestJson::voidSubtypeSkips_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("error");

    QTest::newRow("key present") << envelopeText << QByteArray();
    // Skipping the value does not excuse the key: under AllProperties an object without "data" is
    // still incomplete.
    QTest::newRow("key missing") << QByteArray(R"({"code":2})")
                                 << QByteArray("Failed to deserialize with error: Not all properties for Skipped are present in the json object. "
                                               "Missing properties: data");
}

void tst_QRestJson::voidSubtypeSkips()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, error);

    QRestJson json;
    json.serializer()->setValidationFlags(QJsonSerializer::AllProperties);
    if (!error.isEmpty()) {
        QCOMPARE(messageOf([&] { json.fromJson<Skipped>(text); }), error);
        return;
    }
    const auto envelope = json.fromJson<Skipped>(text);
    QCOMPARE(envelope.code, 2);
    // The default set by the envelope survives although the text held an object for "data", which
    // shows that the value was passed over and not read as some other type.
    QCOMPARE(envelope.data, QVariant(QStringLiteral("untouched")));
}

void tst_QRestJson::wrappedNameIsCaseSensitive()
{
    QRestJson json;
    // "Data" never matches the property "data": it is read by its declared type, a QVariant.
    const auto envelope = json.fromJson<WrongCase>(envelopeText);
    QCOMPARE(envelope.data.metaType(), QMetaType::fromType<QVariantMap>());

    // A key spelled like the registered name is an extra key.
    json.serializer()->setValidationFlags(QJsonSerializer::NoExtraProperties);
    QCOMPARE(messageOf([&] { json.fromJson<WrongCase>(R"({"Data":{}})"); }),
             QByteArray("Failed to deserialize with error: Found extra property Data but extra properties are not allowed"));
}

// Relies on the two registrations made for Twice in initTestCase(); had the first one won, "data"
// would still hold its default string.
void tst_QRestJson::laterRegistrationWins()
{
    QRestJson json;
    const auto envelope = json.fromJson<Twice>(envelopeText);
    QCOMPARE(envelope.data.value<Item>(), (Item{QStringLiteral("pear"), 3}));
}

void tst_QRestJson::serializeEqualsGadgetConverter()
{
    Written written;
    written.code = 4;
    // A string list is no Item, though Item is the registered sub-type: writing goes by what the
    // variant holds, and the sub-type matters for reading alone.
    written.data = QStringList{QStringLiteral("fig")};
    Plain plain;
    plain.code = 4;
    plain.data = written.data;

    QRestJson json;
    QJsonSerializer serializer;
    // Comparing with the stock serializer shows that both agree; the literal in the next check
    // pins the bytes, so that both being wrong in the same way is caught as well.
    QCOMPARE(json.toJson(written), serializer.serializeTo(plain));
    QCOMPARE(json.toJson(written), QByteArray(R"({"code":4,"data":["fig"]})"));

    QJsonWrapperConverter converter;
    QCOMPARE(messageOf([&] { converter.serialize(qMetaTypeId<Written>(), QVariant(5), json.serializer()); }),
             QByteArray("Failed to serialize with error: Data is not of the required gadget type Written"));
}

void tst_QRestJson::unregisteredGadgetIsNotTaken()
{
    QJsonWrapperConverter converter;
    QVERIFY(converter.canConvert(qMetaTypeId<Wrapped>()));
    QVERIFY(!converter.canConvert(qMetaTypeId<Plain>()));
    // Being the sub-type of other registrations does not make Item a wrapper itself.
    QVERIFY(!converter.canConvert(qMetaTypeId<Item>()));

    QRestJson json;
    const auto plain = json.fromJson<Plain>(envelopeText);
    QCOMPARE(plain.data.metaType(), QMetaType::fromType<QVariantMap>());
}

// Registering a type has no effect on a plain QJsonSerializer, even though the registry is
// process-wide, because the converter has to be installed in the serializer that reads.
void tst_QRestJson::onlyRestJsonHasTheWrapper()
{
    // A serializer of its own reads the registered type with the gadget converter.
    QJsonSerializer serializer;
    const auto envelope = serializer.deserializeFrom<Wrapped>(envelopeText);
    QCOMPARE(envelope.data.metaType(), QMetaType::fromType<QVariantMap>());
}

void tst_QRestJson::converterInterface()
{
    QJsonWrapperConverter converter;
    QCOMPARE(converter.priority(), 0);
    QCOMPARE(converter.jsonTypes(), (QList<QJsonValue::Type>{QJsonValue::Object, QJsonValue::Null}));
    // A registered type without a meta-object fails like the gadget converter does.
    QRestJson json;
    // This entry stays for the rest of the process, so it uses a type that no other test here
    // reads or writes.
    QJsonWrapperConverter::registerWrapper(qMetaTypeId<QUuid>(), "x", QMetaType::Int);
    QCOMPARE(messageOf([&] { converter.serialize(qMetaTypeId<QUuid>(), QUuid(), json.serializer()); }),
             QByteArray("Failed to serialize with error: Unable to get metaobject for type QUuid"));
    QCOMPARE(messageOf([&] { converter.deserialize(qMetaTypeId<QUuid>(), QJsonObject(), nullptr, json.serializer()); }),
             QByteArray("Failed to deserialize with error: Unable to get metaobject for gadget typeQUuid"));
}

void tst_QRestJson::flags()
{
    QRestJson plain;
    QVERIFY(!plain.serializer()->allowDefaultNull());
    QVERIFY(plain.serializer()->validateBase64());

    QRestJson json(QRestJson::AllowDefaultNull);
    QVERIFY(json.serializer()->allowDefaultNull());
    // 0x6 is binary 110, so bit 0 is clear. The call therefore drops the flag given to the
    // constructor, which shows that setFlags() replaces the flags and does not add to them.
    json.setFlags(QRestJson::Flags(0x6)); // bits other than bit 0 are ignored
    QVERIFY(!json.serializer()->allowDefaultNull());
    json.setFlags(QRestJson::AllowDefaultNull);
    QVERIFY(json.serializer()->allowDefaultNull());
    json.setFlags({});
    QVERIFY(!json.serializer()->allowDefaultNull());

    // The no-op form takes anything and changes nothing.
    int untouched = 7;
    json.fromJson(QByteArrayLiteral("[1]"), &untouched);
    QCOMPARE(untouched, 7);
}

void tst_QRestJson::validateBase64()
{
    QRestJson json;
    // The padding sign stands before the last character, which strict validation rejects; with
    // validation off, the result is whatever the lenient QByteArray::fromBase64() makes of it.
    QVERIFY(failureOf([&] { json.fromJson<QByteArray>(R"("ab=c")"); }).thrown);
    json.setValidateBase64(false);
    QVERIFY(!json.serializer()->validateBase64());
    QCOMPARE(json.fromJson<QByteArray>(R"("ab=c")"), QByteArray::fromBase64("ab=c"));
}

void tst_QRestJson::typedRoundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("text");

    // "count" comes before "name" although Item declares them the other way round, because
    // QJsonObject keeps its keys sorted.
    QTest::newRow("gadget") << QVariant::fromValue(Item{QStringLiteral("pear"), 3})
                            << QByteArray(R"({"count":3,"name":"pear"})");
    QTest::newRow("list") << QVariant::fromValue(QStringList{QStringLiteral("a"), QStringLiteral("b")})
                          << QByteArray(R"(["a","b"])");
    QTest::newRow("int") << QVariant(42) << QByteArray("42");
    QTest::newRow("string") << QVariant(QStringLiteral("a\"b")) << QByteArray(R"("a\"b")");
    QTest::newRow("bool") << QVariant(true) << QByteArray("true");
}

void tst_QRestJson::typedRoundTrip()
{
    QFETCH(QVariant, value);
    QFETCH(QByteArray, text);

    QRestJson json;
    QCOMPARE(json.toJson(value), text);
    QCOMPARE(json.fromJson(text, value.metaType()), value);
    // White space around the text must not matter, for the bare scalars of the last rows as much
    // as for objects and arrays.
    QCOMPARE(json.fromJson(" \n" + text + "\t", value.metaType()), value);
}

void tst_QRestJson::malformedText_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("blank") << QByteArray("  ");
    // A reader that puts brackets around a scalar to parse it would turn 1,2 into the valid array
    // [1,2], and the next row into [1],[2]; both have to fail all the same.
    QTest::newRow("two scalars") << QByteArray("1,2");
    QTest::newRow("bracket injection") << QByteArray("1],[2");
    QTest::newRow("open object") << QByteArray(R"({"count":3)");
    QTest::newRow("garbage") << QByteArray("pear");
    // 100000 open brackets must end in a parse error and not exhaust the stack.
    QTest::newRow("deep nesting") << QByteArray(100000, '[');
}

void tst_QRestJson::malformedText()
{
    QFETCH(QByteArray, text);

    QRestJson json;
    // QVariant takes JSON of any type, so a failure here comes from parsing and not from a type
    // that does not fit.
    const QByteArray message = messageOf([&] { json.fromJson<QVariant>(text); });
    // The prefix alone is compared, as the rest of the message differs with the kind of parse
    // error.
    QVERIFY2(message.startsWith("Failed to deserialize with error: Failed to parse JSON text with error: "), message.constData());
}

QTEST_GUILESS_MAIN(tst_QRestJson)
#include "tst_qrestjson.moc"
