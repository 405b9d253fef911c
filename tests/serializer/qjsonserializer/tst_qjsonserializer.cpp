// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include <qjsonexceptioncontext.h>
#include <qjsonserializer.h>

#include <korvextestsupport.h>

#include <QtTest>

// Exercises QJsonSerializer from the outside: its settings as Qt properties, conversions made
// without a registered converter, strict validation, enum handling and the property traces carried
// by exceptions. Table-driven tests pair a function that fills rows with one that runs once per
// row. Tests create their own serializer, so a changed setting does not reach the next test. The
// exception context is read through a static call and lives outside the serializer, which is why
// several tests end by checking that it is empty again. A small gadget supplies meta-properties
// for nested calls, and a local converter catches a nested failure so that the trace can be
// compared before and after.
struct Attempt
{
    int v = 0;
};
// The macro specialises a Qt template and must stand at global scope; moved into the unnamed
// namespace below, it would not compile.
Q_DECLARE_METATYPE(Attempt)

class EnumHolder
{
    // The tests use this gadget for its static meta-object and its enum types and create no
    // instance of it. The properties exist so that the serializer can be handed a QMetaProperty,
    // from which it learns the name and type of a nested value.
    Q_GADGET
public:
    // The gaps matter: the tables below rely on 3 and 7 having no element and on "Three" not being
    // a key. Adding any of these turns an expected failure into a success.
    enum Plain { Zero = 0, One = 1, Two = 2 };
    // Puts the keys into the meta-object; without it the text "Two" could not be matched to 2.
    Q_ENUM(Plain)
    enum Option { None = 0x0, A = 0x1, B = 0x2, C = 0x4 };
    // The options are single bits, so A|C is 1 + 4 = 5. Bit 8 has no key, which the row with the
    // number 9 depends on.
    Q_DECLARE_FLAGS(Options, Option)
    Q_FLAG(Options)

    Q_PROPERTY(EnumHolder::Plain plain MEMBER plain)
    Q_PROPERTY(EnumHolder::Options options MEMBER options)
    Q_PROPERTY(Opaque opaque MEMBER opaque)

    Plain plain = Zero;
    Options options;
    // Has no JSON conversion, so writing it as a nested value produces an error that must name
    // this property.
    Opaque opaque;
};

using Helper = QJsonTypeConverter::SerializationHelper;

namespace {

// A misspelt name is not reported here: indexOfProperty gives -1 and the result is an invalid
// QMetaProperty, so the calling test fails later and less clearly.
QMetaProperty holderProperty(const char *name)
{
    const QMetaObject &mo = EnumHolder::staticMetaObject;
    return mo.property(mo.indexOfProperty(name));
}

using KorvexTest::helperOf;
using KorvexTest::messageOf;

// Reads a nested int strictly and swallows the failure, as a converter trying alternatives does.
class AttemptConverter : public QJsonTypeConverter
{
public:
    // Matches Attempt alone. The nested int read in deserialize is therefore not sent back to this
    // converter.
    bool canConvert(int metaTypeId) const override { return metaTypeId == qMetaTypeId<Attempt>(); }
    QList<QJsonValue::Type> jsonTypes() const override
    {
        // The test feeds a string, which has to be listed here for the converter to be offered the
        // value.
        static const QList<QJsonValue::Type> kinds{QJsonValue::String};
        return kinds;
    }
    // The test only reads an Attempt, so writing yields a plain null value.
    QJsonValue serialize(int, const QVariant &, const SerializationHelper *) const override { return {}; }
    // Records the context before the nested read, the trace inside the caught exception, and the
    // context after the catch. It then reports success, so the caller sees no error and the test
    // can examine the three records.
    QVariant deserialize(int, const QJsonValue &value, QObject *parent, const SerializationHelper *helper) const override
    {
        before = QJsonExceptionContext::currentContext();
        try {
            // Expected to throw, since the text is refused as an int under strict basic types. The
            // last argument is the name under which this nested step appears in the trace.
            helper->deserializeSubtype(QMetaType::Int, value, parent, "attempt");
        } catch (const QJsonDeserializationException &e) {
            // Keeps the trace as a value, because the exception object is gone once the handler
            // ends.
            innerTrace = e.propertyTrace();
        }
        // Taken after unwinding, so a frame left behind by the failed nested read would show up as
        // a difference from the first snapshot.
        after = QJsonExceptionContext::currentContext();
        return QVariant::fromValue(Attempt{1});
    }

    // Mutable because deserialize is const. A further call overwrites all three, so they describe
    // the latest read only.
    mutable QJsonSerializerException::PropertyTrace before, after, innerTrace;
};

} // namespace

class tst_QJsonSerializer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs private slots as tests, except that a slot ending in _data fills the table for
    // the slot of the same name without that ending. Renaming one of a pair without the other
    // breaks the link.
    void settings_data();
    void settings();
    void settingsFromKeyNames();
    void getProperty();

    void fallbackSerialize_data();
    void fallbackSerialize();
    void unconvertibleType();
    void serializeTo();

    void deserializeFallback_data();
    void deserializeFallback();
    void nullHandling();
    void strictValidation_data();
    void strictValidation();
    void deserializeFrom();

    void enumRead_data();
    void enumRead();
    void enumWrite_data();
    void enumWrite();

    void caughtNestedFailureLeavesTrace();
    void largeListConvertsEachElementOnce();
};

// The initial column is the default expected of a fresh serializer, and the changed column must
// differ from it, or the test would see no change signal.
void tst_QJsonSerializer::settings_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QVariant>("initial");
    QTest::addColumn<QVariant>("changed");

    QTest::newRow("allowDefaultNull") << QByteArray("allowDefaultNull") << QVariant(false) << QVariant(true);
    QTest::newRow("keepObjectName") << QByteArray("keepObjectName") << QVariant(false) << QVariant(true);
    QTest::newRow("enumAsString") << QByteArray("enumAsString") << QVariant(false) << QVariant(true);
    QTest::newRow("validateBase64") << QByteArray("validateBase64") << QVariant(true) << QVariant(false);
    QTest::newRow("useBcp47Locale") << QByteArray("useBcp47Locale") << QVariant(true) << QVariant(false);
    // The flags are wrapped in ValidationFlags because the variant must hold exactly the
    // property's type: the test later passes its raw data to the setter under that type name.
    QTest::newRow("validationFlags")
        << QByteArray("validationFlags")
        << QVariant::fromValue(QJsonSerializer::ValidationFlags(QJsonSerializer::StandardValidation))
        << QVariant::fromValue(QJsonSerializer::ValidationFlags(QJsonSerializer::FullValidation));
    QTest::newRow("polymorphing") << QByteArray("polymorphing") << QVariant::fromValue(QJsonSerializer::Enabled)
                                  << QVariant::fromValue(QJsonSerializer::Forced);
    QTest::newRow("multiMapMode") << QByteArray("multiMapMode")
                                  << QVariant::fromValue(QJsonSerializer::MultiMapMode::Map)
                                  << QVariant::fromValue(QJsonSerializer::MultiMapMode::List);
    QTest::newRow("ignoreStoredAttribute") << QByteArray("ignoreStoredAttribute") << QVariant(false) << QVariant(true);
}

// Takes one setting through three writes: the value it already has (no signal), a new value (one
// signal), and the new value again (still one). It then repeats the change through the setter slot
// on a second serializer.
void tst_QJsonSerializer::settings()
{
    QFETCH(QByteArray, name);
    QFETCH(QVariant, initial);
    QFETCH(QVariant, changed);

    QJsonSerializer serializer;
    // An unknown name gives an invalid property, which the next check catches before its signal is
    // used.
    const QMetaProperty property = serializer.metaObject()->property(
        serializer.metaObject()->indexOfProperty(name.constData()));
    QVERIFY(property.isValid());
    QVERIFY(property.hasNotifySignal());
    // Fixes the naming rule for signals, for instance validateBase64Changed for validateBase64.
    QCOMPARE(property.notifySignal().name(), name + "Changed");

    QSignalSpy spy(&serializer, property.notifySignal());
    QCOMPARE(serializer.property(name.constData()), initial);

    QVERIFY(serializer.setProperty(name.constData(), initial));
    QCOMPARE(spy.count(), 0);

    QVERIFY(serializer.setProperty(name.constData(), changed));
    QCOMPARE(spy.count(), 1);
    // The signal must carry the new value as its first argument.
    QCOMPARE(spy.first().first(), changed);
    QCOMPARE(serializer.property(name.constData()), changed);

    QVERIFY(serializer.setProperty(name.constData(), changed));
    QCOMPARE(spy.count(), 1);

    // The setter is a slot named after the setting, so it can be called and connected by name.
    QJsonSerializer byName;
    QSignalSpy byNameSpy(&byName, property.notifySignal());
    // Builds the signature from the table: for enumAsString of type bool, "E" and "numAsString"
    // join to give setEnumAsString(bool).
    const QByteArray setter = "set" + name.left(1).toUpper() + name.mid(1) + '(' + property.typeName() + ')';
    // Slots are stored under normalized signatures, so the text is normalized before the lookup; a
    // stray space would otherwise give -1.
    const int slot = byName.metaObject()->indexOfSlot(QMetaObject::normalizedSignature(setter.constData()).constData());
    QVERIFY2(slot >= 0, setter.constData());
    // QGenericArgument holds just a type name and a raw pointer into the variant. The direct
    // connection runs the slot before invoke returns, while that data still exists.
    QVERIFY(byName.metaObject()->method(slot).invoke(&byName, Qt::DirectConnection,
                                                     QGenericArgument(property.typeName(), changed.constData())));
    QCOMPARE(byName.property(name.constData()), changed);
    QCOMPARE(byNameSpy.count(), 1);
}

// The enumerations are known to the meta-object, so settings given by key names (from QML or a
// settings file) reach the serializer.
void tst_QJsonSerializer::settingsFromKeyNames()
{
    QJsonSerializer serializer;
    // Flag keys are joined with a bar; these two together make up FullValidation.
    QVERIFY(serializer.setProperty("validationFlags", QStringLiteral("NoExtraProperties|AllProperties")));
    QCOMPARE(serializer.validationFlags(), QJsonSerializer::FullValidation);
    // Pins the number as well, so renumbering the flags fails here even if the names still agree.
    QCOMPARE(int(serializer.validationFlags()), 3);
    // This key is a combination with a name of its own: FullValidation plus StrictBasicTypes.
    QVERIFY(serializer.setProperty("validationFlags", QStringLiteral("FullValidation2")));
    QCOMPARE(serializer.validationFlags(), QJsonSerializer::FullValidation | QJsonSerializer::StrictBasicTypes);
    QVERIFY(serializer.setProperty("polymorphing", QStringLiteral("Forced")));
    QCOMPARE(serializer.polymorphing(), QJsonSerializer::Forced);
    QVERIFY(serializer.setProperty("multiMapMode", QStringLiteral("List")));
    QCOMPARE(serializer.multiMapMode(), QJsonSerializer::MultiMapMode::List);

    // A key the enumeration does not have changes nothing.
    QVERIFY(!serializer.setProperty("polymorphing", QStringLiteral("Sometimes")));
    QCOMPARE(serializer.polymorphing(), QJsonSerializer::Forced);

    serializer.setValidationFlags(QJsonSerializer::FullValidation);
    QCOMPARE(int(serializer.validationFlags()), 3);
}

// Checks that converters, which see only the helper interface, read the same settings as code
// holding the serializer itself.
void tst_QJsonSerializer::getProperty()
{
    QJsonSerializer serializer;
    // Converters reach the serializer through the helper interface, also by a cast by name.
    QCOMPARE(qobject_cast<Helper *>(&serializer), static_cast<Helper *>(&serializer));
    // The inner cast comes first because a base class may sit at a different address inside the
    // object. Casting the serializer straight to void* could give another pointer.
    QCOMPARE(serializer.qt_metacast("QJsonTypeConverter::SerializationHelper"),
             static_cast<void *>(static_cast<Helper *>(&serializer)));
    const Helper *helper = helperOf(serializer);
    QCOMPARE(helper->getProperty("validateBase64"), QVariant(true));
    // An unknown name answers with an invalid variant instead of throwing.
    QVERIFY(!helper->getProperty("noSuchSetting").isValid());
    // No such property is declared, so Qt stores a dynamic one, and the helper must find that kind
    // too. For dynamic properties setProperty returns false, so its result is not checked.
    serializer.setProperty("custom", 42);
    QCOMPARE(helper->getProperty("custom"), QVariant(42));
    // The helper was obtained before this change, and the new value must still be visible through
    // it.
    serializer.setUseBcp47Locale(false);
    QCOMPARE(helper->getProperty("useBcp47Locale"), QVariant(false));

    // Every setting, changed from its default, reads back as the property itself answers.
    serializer.setAllowDefaultNull(true);
    serializer.setKeepObjectName(true);
    serializer.setEnumAsString(true);
    serializer.setValidateBase64(false);
    serializer.setValidationFlags(QJsonSerializer::FullValidation2);
    serializer.setPolymorphing(QJsonSerializer::Forced);
    serializer.setMultiMapMode(QJsonSerializer::MultiMapMode::List);
    serializer.setIgnoreStoredAttribute(true);
    const QMetaObject *mo = serializer.metaObject();
    // Starts at the offset to skip properties inherited from QObject; the dynamic "custom" is not
    // part of the meta-object either. A newly declared setting joins the loop by itself, but needs
    // a setter call above to be tested away from its default.
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
        const char *name = mo->property(i).name();
        const QVariant viaHelper = helper->getProperty(name);
        // Compared separately because variants of different numeric types can be equal, so a wrong
        // type could pass the value check alone.
        QCOMPARE(viaHelper.metaType(), serializer.property(name).metaType());
        QCOMPARE(viaHelper, serializer.property(name));
    }
}

void tst_QJsonSerializer::fallbackSerialize_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QJsonValue>("expected");

    // A variant holding nothing is written as JSON null and is not an error.
    QTest::newRow("invalid") << QVariant() << QJsonValue(QJsonValue::Null);
    QTest::newRow("json value") << QVariant::fromValue(QJsonValue(QStringLiteral("j"))) << QJsonValue(QStringLiteral("j"));
    QTest::newRow("int") << QVariant(42) << QJsonValue(42);
    QTest::newRow("double") << QVariant(2.5) << QJsonValue(2.5);
    QTest::newRow("bool") << QVariant(true) << QJsonValue(true);
    QTest::newRow("string") << QVariant(QStringLiteral("text")) << QJsonValue(QStringLiteral("text"));
    QTest::newRow("nullptr") << QVariant::fromValue(nullptr) << QJsonValue(QJsonValue::Null);
    // Invalid dates and times are written as an empty string, not null. The reading table below
    // has the matching rows, so such values survive a round trip.
    QTest::newRow("invalid date") << QVariant(QDate()) << QJsonValue(QString());
    QTest::newRow("invalid time") << QVariant(QTime()) << QJsonValue(QString());
    QTest::newRow("invalid datetime") << QVariant(QDateTime()) << QJsonValue(QString());
    QTest::newRow("date") << QVariant(QDate(2024, 1, 2)) << QJsonValue(QStringLiteral("2024-01-02"));
    QTest::newRow("url") << QVariant(QUrl(QStringLiteral("https://example.org/a"))) << QJsonValue(QStringLiteral("https://example.org/a"));
}

// Uses default settings and adds no converter, so the rows show what the serializer does on its
// own.
void tst_QJsonSerializer::fallbackSerialize()
{
    QFETCH(QVariant, value);
    QFETCH(QJsonValue, expected);
    QJsonSerializer serializer;
    QCOMPARE(serializer.serialize(value), expected);
}

void tst_QJsonSerializer::unconvertibleType()
{
    QJsonSerializer serializer;
    try {
        serializer.serialize(QVariant::fromValue(Opaque{}));
        // Reached only if the call above did not throw; without it, a serializer that silently
        // accepted the value would pass.
        QFAIL("no exception");
    } catch (const QJsonSerializationException &e) {
        QCOMPARE(e.message(), QByteArray("Failed to serialize with error: Failed to convert type Opaque to a JSON representation"));
        // The failing value is the root, so there is no property to name, and the text from what()
        // shows a placeholder for the root instead.
        QVERIFY(e.propertyTrace().isEmpty());
        QVERIFY(QByteArray(e.what()).endsWith("\nProperty Trace: <root element>"));
    }

    // A nested value names its property.
    try {
        // Going through a meta-property adds one trace entry, made of the property name and its
        // type name.
        helperOf(serializer)->serializeSubtype(holderProperty("opaque"), QVariant::fromValue(Opaque{}));
        QFAIL("no exception");
    } catch (const QJsonSerializationException &e) {
        QCOMPARE(e.propertyTrace().size(), 1);
        QCOMPARE(e.propertyTrace().first(), std::make_pair(QByteArray("opaque"), QByteArray("Opaque")));
    }
    // Two exceptions have passed through by now; both must have removed their entries while
    // unwinding.
    QVERIFY(QJsonExceptionContext::currentContext().isEmpty());
}

void tst_QJsonSerializer::serializeTo()
{
    QJsonSerializer serializer;
    const QVariantMap map{{QStringLiteral("a"), 1}, {QStringLiteral("b"), QStringLiteral("x")}};
    // QVariantMap is ordered by key, which makes the compact text predictable.
    QCOMPARE(serializer.serializeTo(map), QByteArray(R"({"a":1,"b":"x"})"));
    // The expected text comes from Qt itself, so the test does not depend on the exact
    // indentation.
    QCOMPARE(serializer.serializeTo(QVariant(map), QJsonDocument::Indented),
             QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Indented));

    QBuffer buffer;
    // The caller opens the device before handing it over.
    buffer.open(QIODevice::WriteOnly);
    serializer.serializeTo(&buffer, QVariantList{1, 2});
    QCOMPARE(buffer.data(), QByteArray("[1,2]"));

    // A bare number is a valid JSON value, but QJsonDocument can hold only an object or an array.
    QCOMPARE(messageOf([&] { serializer.serializeTo(QVariant(5)); }),
             QByteArray("Failed to serialize with error: Only objects or arrays can be written to a device!"));
    QBuffer other;
    other.open(QIODevice::WriteOnly);
    QCOMPARE(messageOf([&] { serializer.serializeTo(&other, QVariant(QStringLiteral("s"))); }),
             QByteArray("Failed to serialize with error: Only objects or arrays can be written to a device!"));
    // The refusal must come before any output, leaving the device untouched.
    QVERIFY(other.data().isEmpty());
}

void tst_QJsonSerializer::deserializeFallback_data()
{
    QTest::addColumn<QJsonValue>("json");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("int") << QJsonValue(3) << int(QMetaType::Int) << QVariant(3);
    QTest::newRow("string") << QJsonValue(QStringLiteral("s")) << int(QMetaType::QString) << QVariant(QStringLiteral("s"));
    QTest::newRow("date") << QJsonValue(QStringLiteral("2024-01-02")) << int(QMetaType::QDate) << QVariant(QDate(2024, 1, 2));
    // Empty text reads as a null date, the reverse of how an invalid date is written.
    QTest::newRow("empty date") << QJsonValue(QString()) << int(QMetaType::QDate) << QVariant(QDate());
    QTest::newRow("empty time") << QJsonValue(QString()) << int(QMetaType::QTime) << QVariant(QTime());
    QTest::newRow("empty datetime") << QJsonValue(QString()) << int(QMetaType::QDateTime) << QVariant(QDateTime());
    // With an unknown target type the JSON value decides the result: the whole number 3 becomes a
    // qlonglong, while the string "3" in the next row stays a string.
    QTest::newRow("untyped number") << QJsonValue(3) << int(QMetaType::UnknownType) << QVariant(qlonglong(3));
    QTest::newRow("untyped string") << QJsonValue(QStringLiteral("3")) << int(QMetaType::UnknownType) << QVariant(QStringLiteral("3"));
    QTest::newRow("untyped null") << QJsonValue(QJsonValue::Null) << int(QMetaType::UnknownType) << QVariant::fromValue(nullptr);
}

void tst_QJsonSerializer::deserializeFallback()
{
    QFETCH(QJsonValue, json);
    QFETCH(int, type);
    QFETCH(QVariant, expected);

    QJsonSerializer serializer;
    const QVariant result = serializer.deserialize(json, type);
    // Checked before the value, since an int 3 and a qlonglong 3 compare as equal variants.
    QCOMPARE(result.metaType(), expected.metaType());
    QCOMPARE(result, expected);
}

// Reads the same null under both states of allowDefaultNull: first it is an error naming both
// types, then it gives a default-constructed value of the requested type.
void tst_QJsonSerializer::nullHandling()
{
    QJsonSerializer serializer;
    const QJsonValue null(QJsonValue::Null);
    QCOMPARE(messageOf([&] { serializer.deserialize(null, QMetaType::QString); }),
             QByteArray("Failed to deserialize with error: Failed to convert deserialized variant of type std::nullptr_t"
                        " to property type QString. Make shure to register converters with the QJsonSerializer::register* methods"));
    QCOMPARE(messageOf([&] { serializer.deserialize(null, QMetaType::Int); }),
             QByteArray("Failed to deserialize with error: Failed to convert deserialized variant of type std::nullptr_t"
                        " to property type int. Make shure to register converters with the QJsonSerializer::register* methods"));

    serializer.setAllowDefaultNull(true);
    const QVariant text = serializer.deserialize(null, QMetaType::QString);
    // The type needs its own check, because an invalid variant would also turn into empty text.
    QCOMPARE(text.metaType(), QMetaType::fromType<QString>());
    QVERIFY(text.toString().isEmpty());
    QCOMPARE(serializer.deserialize(null, QMetaType::Int), QVariant(0));
    // The default also applies to a type that has no JSON conversion.
    QCOMPARE(serializer.deserialize(null, qMetaTypeId<Opaque>()).metaType(), QMetaType::fromType<Opaque>());
}

void tst_QJsonSerializer::strictValidation_data()
{
    QTest::addColumn<QJsonValue>("json");
    // The two outcome columns describe the same value with and without StrictBasicTypes. A row
    // accepted strictly must also be accepted in lax mode, because the test compares the two
    // results.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("strictOk");
    QTest::addColumn<bool>("laxOk");
    // Empty: the strict check itself refuses the value.
    QTest::addColumn<QByteArray>("strictMessage");

    // Strictness looks at the number's value, not how it was written: 3.0 is whole and passes as
    // an int, while 3.5 in the next row is refused.
    QTest::newRow("3.0 -> int") << QJsonValue(3.0) << int(QMetaType::Int) << true << true << QByteArray();
    QTest::newRow("3.5 -> int") << QJsonValue(3.5) << int(QMetaType::Int) << false << true << QByteArray();
    QTest::newRow("\"3\" -> int") << QJsonValue(QStringLiteral("3")) << int(QMetaType::Int) << false << true << QByteArray();
    QTest::newRow("true -> bool") << QJsonValue(true) << int(QMetaType::Bool) << true << true << QByteArray();
    QTest::newRow("1 -> bool") << QJsonValue(1) << int(QMetaType::Bool) << false << true << QByteArray();
    QTest::newRow("2 -> QString") << QJsonValue(2) << int(QMetaType::QString) << false << true << QByteArray();
    QTest::newRow("2.5 -> double") << QJsonValue(2.5) << int(QMetaType::Double) << true << true << QByteArray();
    QTest::newRow("7 -> uchar") << QJsonValue(7) << int(QMetaType::UChar) << true << true << QByteArray();
    // Passes the strict check (a whole number), then fails for its range in both modes.
    QTest::newRow("-7 -> uchar") << QJsonValue(-7) << int(QMetaType::UChar) << false << false
                                 << QByteArray("Failed to deserialize with error: Number -7 is out of range for type uchar");
    // Strict mode still takes empty text for a date, so an invalid date that was written out can
    // be read back.
    QTest::newRow("\"\" -> QDate") << QJsonValue(QString()) << int(QMetaType::QDate) << true << true << QByteArray();
    QTest::newRow("null -> nullptr") << QJsonValue(QJsonValue::Null) << int(QMetaType::Nullptr) << true << true << QByteArray();
    // Fails in both modes, but in strict mode the message must come from the strict check.
    QTest::newRow("1 -> nullptr") << QJsonValue(1) << int(QMetaType::Nullptr) << false << false << QByteArray();
}

// Runs the lax read first and keeps its result as the reference for the strict one. The flag is
// the sole difference between the two reads, as both use the same serializer.
void tst_QJsonSerializer::strictValidation()
{
    QFETCH(QJsonValue, json);
    QFETCH(int, type);
    QFETCH(bool, strictOk);
    QFETCH(bool, laxOk);
    QFETCH(QByteArray, strictMessage);

    QJsonSerializer serializer;
    QVariant lax;
    const KorvexTest::Failure laxFailure = KorvexTest::failureOf([&] { lax = serializer.deserialize(json, type); });
    if (laxOk)
        QVERIFY2(!laxFailure.thrown, laxFailure.message.constData());
    else
        QVERIFY(laxFailure.thrown);

    serializer.setValidationFlags(QJsonSerializer::StrictBasicTypes);
    QVariant strict;
    const KorvexTest::Failure strictFailure = KorvexTest::failureOf([&] { strict = serializer.deserialize(json, type); });
    if (strictOk) {
        // The check lets the value through to the same conversion as without it.
        QVERIFY2(!strictFailure.thrown, strictFailure.message.constData());
        QCOMPARE(strict, lax);
    } else if (!strictMessage.isEmpty()) {
        // The row supplies its own message when the strict check passes and a later step fails.
        QCOMPARE(strictFailure.message, strictMessage);
    } else {
        QCOMPARE(strictFailure.message, "Failed to deserialize with error: Failed to deserialze JSON-value to type "
                                            + QByteArray(QMetaType(type).name())
                                            + "because the given JSON-value failed strict validation");
    }
}

void tst_QJsonSerializer::deserializeFrom()
{
    QJsonSerializer serializer;
    // Mixed element types show that the elements keep their own types in an untyped list.
    const QVariant list = serializer.deserializeFrom(QByteArray("[1,\"a\"]"), QMetaType::QVariantList);
    QCOMPARE(list.metaType(), QMetaType::fromType<QVariantList>());
    QCOMPARE(list.toList().size(), 2);
    QCOMPARE(list.toList().at(0).toInt(), 1);
    QCOMPARE(list.toList().at(1).toString(), QStringLiteral("a"));

    QBuffer device;
    // The data is set before opening, since QBuffer ignores setData while it is open.
    device.setData(R"({"k":"v"})");
    device.open(QIODevice::ReadOnly);
    QCOMPARE(serializer.deserializeFrom(&device, QMetaType::QVariantMap).toMap().value(QStringLiteral("k")),
             QVariant(QStringLiteral("v")));

    QJsonParseError error;
    // Parses the same truncated text directly to obtain Qt's own error wording, so the expected
    // message follows the Qt version in use.
    QJsonDocument::fromJson("{\"a\":", &error);
    QCOMPARE(messageOf([&] { serializer.deserializeFrom(QByteArray("{\"a\":"), QMetaType::QVariantMap); }),
             "Failed to deserialize with error: Failed to read file as JSON with error: " + error.errorString().toUtf8());
    QVERIFY(QJsonExceptionContext::currentContext().isEmpty());
}

void tst_QJsonSerializer::enumRead_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QJsonValue>("json");
    QTest::addColumn<QVariant>("expected");
    // An empty error marks a row that must succeed; otherwise the text is the message without its
    // common prefix, and the expected value is not used.
    QTest::addColumn<QByteArray>("error");

    QTest::newRow("key") << QByteArray("plain") << QJsonValue(QStringLiteral("Two")) << QVariant(2) << QByteArray();
    QTest::newRow("number") << QByteArray("plain") << QJsonValue(1) << QVariant(1) << QByteArray();
    QTest::newRow("fraction") << QByteArray("plain") << QJsonValue(2.5) << QVariant()
                              << QByteArray("Invalid value (double) for enum type found: 2.5");
    QTest::newRow("no such element") << QByteArray("plain") << QJsonValue(7) << QVariant()
                                     << QByteArray("Invalid integer value. Not a valid enum element: 7");
    // The value is 2 to the power of 32. Cut down to 32 bits it would become 0, which is the valid
    // element Zero, so the range has to be checked before narrowing.
    QTest::newRow("beyond int") << QByteArray("plain") << QJsonValue(4294967296.0) << QVariant()
                                << QByteArray("Invalid integer value. Not a valid enum element: 4294967296");
    QTest::newRow("unknown key") << QByteArray("plain") << QJsonValue(QStringLiteral("Three")) << QVariant()
                                 << QByteArray("Invalid value for enum type found: Three");
    // The keys combine to 1 + 4 = 5.
    QTest::newRow("flag keys") << QByteArray("options") << QJsonValue(QStringLiteral("A|C")) << QVariant(5) << QByteArray();
    // Empty text means no flags set, so it reads as 0.
    QTest::newRow("flag empty") << QByteArray("options") << QJsonValue(QString()) << QVariant(0) << QByteArray();
    // 9 is 8 + 1, and 8 has no key. Flags accept it all the same, unlike the plain enum, which
    // refuses 7.
    QTest::newRow("flag any number") << QByteArray("options") << QJsonValue(9) << QVariant(9) << QByteArray();
    // One unknown key rejects the whole text; the known A is not kept, and the message quotes the
    // full input.
    QTest::newRow("flag unknown key") << QByteArray("options") << QJsonValue(QStringLiteral("A|X")) << QVariant()
                                      << QByteArray("Invalid value for enum type found: A|X");
}

void tst_QJsonSerializer::enumRead()
{
    QFETCH(QByteArray, property);
    QFETCH(QJsonValue, json);
    QFETCH(QVariant, expected);
    QFETCH(QByteArray, error);

    QJsonSerializer serializer;
    const QMetaProperty metaProperty = holderProperty(property.constData());
    if (error.isEmpty()) {
        QCOMPARE(helperOf(serializer)->deserializeSubtype(metaProperty, json, nullptr), expected);
        // Ends the row here, as the code below expects an exception.
        return;
    }
    try {
        helperOf(serializer)->deserializeSubtype(metaProperty, json, nullptr);
        QFAIL("no exception");
    } catch (const QJsonDeserializationException &e) {
        QCOMPARE(e.message(), "Failed to deserialize with error: " + error);
        // Exactly one entry: the enum error is attributed to the property and not reported a
        // second time for an inner step.
        QCOMPARE(e.propertyTrace().size(), 1);
        QCOMPARE(e.propertyTrace().first().first, property);
    }
}

void tst_QJsonSerializer::enumWrite_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QJsonValue>("asNumber");
    QTest::addColumn<QJsonValue>("asString");

    QTest::newRow("plain") << QByteArray("plain") << QVariant::fromValue(EnumHolder::Two) << QJsonValue(2)
                           << QJsonValue(QStringLiteral("Two"));
    // Without a fixed underlying type, an enum with elements up to 2 can hold 0 to 3, so 3 is a
    // legal value without a key. It is kept when written as a number, but becomes empty text when
    // written as a string.
    QTest::newRow("plain without key") << QByteArray("plain") << QVariant::fromValue(EnumHolder::Plain(3))
                                       << QJsonValue(3) << QJsonValue(QString());
    QTest::newRow("two flags") << QByteArray("options")
                               << QVariant::fromValue(EnumHolder::Options(EnumHolder::A | EnumHolder::C))
                               << QJsonValue(5) << QJsonValue(QStringLiteral("A|C"));
}

void tst_QJsonSerializer::enumWrite()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(QJsonValue, asNumber);
    QFETCH(QJsonValue, asString);

    QJsonSerializer serializer;
    const QMetaProperty metaProperty = holderProperty(property.constData());
    // Numbers are the default form; the same serializer is then switched to keys and asked again.
    QCOMPARE(helperOf(serializer)->serializeSubtype(metaProperty, value), asNumber);
    serializer.setEnumAsString(true);
    QCOMPARE(helperOf(serializer)->serializeSubtype(metaProperty, value), asString);
}

void tst_QJsonSerializer::caughtNestedFailureLeavesTrace()
{
    QJsonSerializer serializer;
    // Makes the nested read of text as an int fail in the strict check.
    serializer.setValidationFlags(QJsonSerializer::StrictBasicTypes);
    // The shared pointer is kept here so that the recorded traces can be read after the call.
    auto converter = QSharedPointer<AttemptConverter>::create();
    serializer.addJsonTypeConverter(converter);

    // Adds one entry, as if this read were part of a larger one, and removes it when the test
    // function ends.
    QJsonExceptionContext outer(qMetaTypeId<Attempt>(), "outer");
    serializer.deserialize(QStringLiteral("not a number"), qMetaTypeId<Attempt>());
    // The outer entry plus the nested one make two, with the innermost last. The root call to
    // deserialize adds none of its own.
    QCOMPARE(converter->innerTrace.size(), 2);
    QCOMPARE(converter->innerTrace.last().first, QByteArray("attempt"));
    QCOMPARE(converter->before, converter->after);
    // Equality alone would also hold for two empty traces; the size shows that the outer entry
    // survived the caught failure.
    QCOMPARE(converter->after.size(), 1);
}

// A long list goes element by element through the serializer: each element is converted once in
// each direction, and all come back in their order. (Its speed is measured by the benchmark.)
void tst_QJsonSerializer::largeListConvertsEachElementOnce()
{
    constexpr int size = 100000;
    // Lets the serializer take the typed list apart and rebuild it. The call is static, so the
    // registration is not tied to the serializer created below.
    QVERIFY(QJsonSerializer::registerListConverters<CountedValue>());
    QList<CountedValue> list;
    QVariantList numbers;
    for (int i = 0; i < size; ++i) {
        // Values equal their index, so a lost, repeated or moved element shows up in the
        // comparisons.
        list.append(CountedValue(i));
        numbers.append(i);
    }

    QJsonSerializer serializer;
    auto converter = QSharedPointer<CountedValueConverter>::create();
    serializer.addJsonTypeConverter(converter);
    const QJsonArray written = serializer.serialize(QVariant::fromValue(list)).toArray();
    // Reading the list twice, for instance to probe its type first, would push this count above
    // the size.
    QCOMPARE(converter->written, size);
    QCOMPARE(written.size(), size);
    QCOMPARE(written.at(77777), QJsonValue(77777));
    // Comparing the whole list proves the order; the single element checked above only confirms
    // the written form.
    QCOMPARE(serializer.deserialize<QList<CountedValue>>(written), list);
    QCOMPARE(converter->read, size);

    // Untyped elements take Qt's own conversion, one by one as well.
    const QJsonValue writtenNumbers = serializer.serialize(numbers);
    QCOMPARE(writtenNumbers, QJsonValue(QJsonArray::fromVariantList(numbers)));
    const QVariantList read = serializer.deserialize(writtenNumbers, QMetaType::QVariantList).toList();
    QCOMPARE(read.size(), size);
    for (int i = 0; i < size; ++i) {
        // Checks by hand so that the first wrong element is reported with its index and text.
        if (read.at(i).toInt() != i)
            QFAIL(qPrintable(QStringLiteral("element %1 reads as %2").arg(i).arg(read.at(i).toString())));
    }
    QVERIFY(QJsonExceptionContext::currentContext().isEmpty());
}

// Creates a QCoreApplication and no GUI, so the tests run without a display. The moc output is
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_QJsonSerializer)
#include "tst_qjsonserializer.moc"
