// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include <qjsonlistconverter.h>
#include <qjsonmapconverter.h>
#include <qjsonmultimapconverter.h>
#include <qjsonserializer.h>

#include <korvextestsupport.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtTest>

#include <functional>
#include <memory>

// Types that no converter and no Qt conversion takes, besides Opaque.
struct OpaqueList
{
};
// initTestCase registers this under the name QMap<QString,int>, so it is taken for a map by name
// while no conversion to a map exists. The "map" row of notConvertible depends on that gap.
struct OpaqueMap
{
};
// The multi-map counterpart, registered under the name QMultiMap<QString,int>.
struct OpaqueMultiMap
{
};

using IntMultiMap = QMultiMap<QString, int>;
using IntMultiHash = QMultiHash<QString, int>;
using Mode = QJsonSerializer::MultiMapMode;

namespace {

// Writes QString values as "S:" + text, so a test sees which values went through as QString.
class TaggedStringConverter : public QJsonTypeConverter
{
public:
    // The elementTypes rows need this converter to be chosen over the one that otherwise handles
    // strings; without that no value would be tagged.
    TaggedStringConverter() { setPriority(10); }

    // Matches the declared type, not the content: a string inside a QVariantList is handed on as
    // QVariant and passes this converter by.
    bool canConvert(int metaTypeId) const override { return metaTypeId == QMetaType::QString; }
    QList<QJsonValue::Type> jsonTypes() const override
    {
        static const QList<QJsonValue::Type> types{QJsonValue::String};
        return types;
    }
    QJsonValue serialize(int, const QVariant &value, const SerializationHelper *) const override
    {
        return QStringLiteral("S:") + value.toString();
    }
    QVariant deserialize(int, const QJsonValue &value, QObject *, const SerializationHelper *) const override
    {
        // Drops the two characters of the tag without looking at them, so "S:a" becomes "a". It
        // relies on the text having been written by serialize.
        return value.toString().mid(2);
    }
};

// A stand-in for the serializer when a converter is called directly.
class PlainHelper : public QJsonTypeConverter::SerializationHelper
{
public:
    // Takes a QVariant and not a Mode, so a test can also pass a string, a number or an invalid
    // value as the setting.
    explicit PlainHelper(QVariant multiMapMode)
        : mode(std::move(multiMapMode))
    {
    }

    QVariant getProperty(const char *name) const override
    {
        // The one property this helper knows; other names give an invalid QVariant.
        return qstrcmp(name, "multiMapMode") == 0 ? mode : QVariant();
    }
    QJsonValue serializeSubtype(int, const QVariant &value, const QByteArray &) const override
    {
        // The type id is ignored: the result follows from what the variant holds, which is enough
        // for the int values used with this helper.
        return QJsonValue::fromVariant(value);
    }
    QJsonValue serializeSubtype(QMetaProperty, const QVariant &value) const override
    {
        return QJsonValue::fromVariant(value);
    }
    QVariant deserializeSubtype(int, const QJsonValue &value, QObject *, const QByteArray &) const override
    {
        return value.toVariant();
    }
    QVariant deserializeSubtype(QMetaProperty, const QJsonValue &value, QObject *) const override
    {
        return value.toVariant();
    }

private:
    const QVariant mode;
};

// Turns a literal into an array or an object. Rows that need a lone string or number build their
// QJsonValue directly. A literal that does not parse is an error in the test itself, so it ends
// the whole program and not just one row.
QJsonValue parse(const char *json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON %s", json);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// Inserts 1 before 2 under "a". QMultiMap puts the newest value first, so values("a") is 2, 1, and
// the expected JSON follows that order.
IntMultiMap repeatedMultiMap()
{
    IntMultiMap map;
    map.insert(QStringLiteral("a"), 1);
    map.insert(QStringLiteral("a"), 2);
    map.insert(QStringLiteral("b"), 3);
    return map;
}

// The same content in a container that promises no order among its keys.
IntMultiHash repeatedMultiHash()
{
    IntMultiHash hash;
    hash.insert(QStringLiteral("a"), 1);
    hash.insert(QStringLiteral("a"), 2);
    hash.insert(QStringLiteral("b"), 3);
    return hash;
}

// Keeps the name of each frame, in the trace's own order, and drops the other half of the pair.
QStringList traceNames(const QJsonSerializerException &e)
{
    QStringList names;
    for (const auto &frame : e.propertyTrace())
        names.append(QString::fromUtf8(frame.first));
    return names;
}

} // namespace

Q_DECLARE_METATYPE(Mode)

class tst_ContainerConverters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void canConvert_data();
    void canConvert();
    void elementTypes_data();
    void elementTypes();
    void readGivesGenericContainer();
    void roundTrip_data();
    void roundTrip();
    void untypedElements();

    void elementFailureTrace_data();
    void elementFailureTrace();
    void elementWriteFailureTrace();
    void notConvertible_data();
    void notConvertible();

    void multiMapRoundTrip_data();
    void multiMapRoundTrip();
    void multiMapReadsBothShapes();
    void multiMapUnreadableMode();
    void multiMapRejects_data();
    void multiMapRejects();
    void multiMapOfApplicationType();

    void linearWork_data();
    void linearWork();
};

void tst_ContainerConverters::initTestCase()
{
    // Lets a QList<Opaque> be taken apart, so that elementWriteFailureTrace fails on an element
    // and not on the list itself.
    QVERIFY(QJsonSerializer::registerListConverters<Opaque>());
    QVERIFY(QJsonSerializer::registerListConverters<CountedValue>());
    QVERIFY(QJsonSerializer::registerMapConverters<CountedValue>());
    // The name alone makes the list converter accept OpaqueList. No conversion comes with it, so
    // writing one still fails.
    QJsonSerializer::registerInverseTypedef<OpaqueList>("QList<int>");
    QJsonSerializer::registerInverseTypedef<OpaqueMap>("QMap<QString,int>");
    QJsonSerializer::registerInverseTypedef<OpaqueMultiMap>("QMultiMap<QString,int>");
    // The given name has an element type that is not registered, which is the case untypedElements
    // exercises.
    QJsonSerializer::registerInverseTypedef<QQueue<short>>("QQueue<NoSuchType>");
    // Needed for QList<QList<int>> in the round trip and trace rows.
    QVERIFY(QJsonSerializer::registerListConverters<QList<int>>());
    QVERIFY(QJsonSerializer::registerMapConverters<QStringList>());
}

// At most one of the three flags is true in a row: no type may be claimed by two of these
// converters.
void tst_ContainerConverters::canConvert_data()
{
    QTest::addColumn<int>("typeId");
    QTest::addColumn<bool>("list");
    QTest::addColumn<bool>("map");
    QTest::addColumn<bool>("multiMap");

    QTest::newRow("QVariantList") << int(QMetaType::QVariantList) << true << false << false;
    QTest::newRow("QStringList") << int(QMetaType::QStringList) << true << false << false;
    QTest::newRow("QList<int>") << qMetaTypeId<QList<int>>() << true << false << false;
    QTest::newRow("QVector<double>") << qMetaTypeId<QVector<double>>() << true << false << false;
    QTest::newRow("QSet<QString>") << qMetaTypeId<QSet<QString>>() << true << false << false;
    QTest::newRow("QStack<int>") << qMetaTypeId<QStack<int>>() << true << false << false;
    QTest::newRow("QQueue<int>") << qMetaTypeId<QQueue<int>>() << true << false << false;
    QTest::newRow("QVariantMap") << int(QMetaType::QVariantMap) << false << true << false;
    QTest::newRow("QVariantHash") << int(QMetaType::QVariantHash) << false << true << false;
    QTest::newRow("QMap<QString,int>") << qMetaTypeId<QMap<QString, int>>() << false << true << false;
    QTest::newRow("QHash<QString,int>") << qMetaTypeId<QHash<QString, int>>() << false << true << false;
    // The keys are not strings, so the map converter declines. The int-keyed multi-map below is
    // declined in the same way.
    QTest::newRow("QMap<int,QString>") << qMetaTypeId<QMap<int, QString>>() << false << false << false;
    QTest::newRow("QMultiMap<QString,int>") << qMetaTypeId<IntMultiMap>() << false << false << true;
    QTest::newRow("QMultiHash<QString,int>") << qMetaTypeId<IntMultiHash>() << false << false << true;
    QTest::newRow("QMultiMap<int,int>") << qMetaTypeId<QMultiMap<int, int>>() << false << false << false;
    // OpaqueList is accepted through its registered name, although serializing one fails in
    // notConvertible.
    QTest::newRow("typedef") << qMetaTypeId<OpaqueList>() << true << false << false;
    QTest::newRow("int") << int(QMetaType::Int) << false << false << false;
    QTest::newRow("untyped") << int(QMetaType::UnknownType) << false << false << false;
}

void tst_ContainerConverters::canConvert()
{
    QFETCH(int, typeId);
    QFETCH(bool, list);
    QFETCH(bool, map);
    QFETCH(bool, multiMap);

    // Each converter is a fresh temporary with no serializer around it, so the answer can rest
    // only on the type id and on the registrations made earlier.
    QCOMPARE(QJsonListConverter().canConvert(typeId), list);
    QCOMPARE(QJsonMapConverter().canConvert(typeId), map);
    QCOMPARE(QJsonMultiMapConverter().canConvert(typeId), multiMap);
}

void tst_ContainerConverters::elementTypes_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QJsonValue>("json");

    // Only elements handed on as QString reach the tagging converter.
    const QString a = QStringLiteral("a");
    QTest::newRow("QStringList") << QVariant(QStringList{a}) << parse(R"(["S:a"])");
    QStack<QString> stack;
    stack.push(a);
    QTest::newRow("QStack<QString>") << QVariant::fromValue(stack) << parse(R"(["S:a"])");
    // The elements are handed on as QVariant, so the tagging converter never sees them and "a"
    // stays untagged. The QVariantMap and QVariantHash rows work the same way.
    QTest::newRow("QVariantList") << QVariant(QVariantList{a}) << parse(R"(["a"])");
    QTest::newRow("QMap<QString,QString>") << QVariant::fromValue(QMap<QString, QString>{{a, a}})
                                           << parse(R"({"a":"S:a"})");
    QTest::newRow("QHash<QString,QString>") << QVariant::fromValue(QHash<QString, QString>{{a, a}})
                                            << parse(R"({"a":"S:a"})");
    QTest::newRow("QVariantMap") << QVariant(QVariantMap{{a, a}}) << parse(R"({"a":"a"})");
    QTest::newRow("QVariantHash") << QVariant(QVariantHash{{a, a}}) << parse(R"({"a":"a"})");
}

void tst_ContainerConverters::elementTypes()
{
    QFETCH(QVariant, value);
    QFETCH(QJsonValue, json);

    QJsonSerializer serializer;
    serializer.addJsonTypeConverter(new TaggedStringConverter);
    QCOMPARE(serializer.serialize(value), json);
    // Reading has to choose the same path as writing: a typed "S:a" loses its tag again, while an
    // untyped "a" must not lose any characters.
    QCOMPARE(serializer.deserialize(json, value.userType()), value);
}

void tst_ContainerConverters::readGivesGenericContainer()
{
    QJsonSerializer serializer;
    // The serializer is itself a SerializationHelper. Passing it straight to a converter shows
    // what the converter returns before the serializer does anything more with it.
    const auto *helper = static_cast<const QJsonTypeConverter::SerializationHelper *>(&serializer);

    // The id of QList<int> is passed in, yet a QVariantList comes back: the converter reads the
    // elements and leaves the final container type to its caller.
    const QVariant list = QJsonListConverter().deserialize(qMetaTypeId<QList<int>>(), parse("[1,2,3]"), nullptr, helper);
    // The type is checked on its own, so the test does not depend on how QVariant compares values
    // of different types.
    QCOMPARE(list.userType(), int(QMetaType::QVariantList));
    QCOMPARE(list, QVariant(QVariantList{1, 2, 3}));

    // A QHash is asked for and a QVariantMap is returned, as in the list case.
    const QVariant map = QJsonMapConverter().deserialize(qMetaTypeId<QHash<QString, int>>(), parse(R"({"a":1})"),
                                                         nullptr, helper);
    QCOMPARE(map.userType(), int(QMetaType::QVariantMap));
    QCOMPARE(map, QVariant(QVariantMap{{QStringLiteral("a"), 1}}));
}

void tst_ContainerConverters::roundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QJsonValue>("json");

    QTest::newRow("QList<int>") << QVariant::fromValue(QList<int>{1, 2, 3}) << parse("[1,2,3]");
    QTest::newRow("empty QList<int>") << QVariant::fromValue(QList<int>()) << parse("[]");
    // One element only, because a QSet has no fixed order to compare a longer array with.
    QTest::newRow("QSet<int>") << QVariant::fromValue(QSet<int>{5}) << parse("[5]");
    QQueue<QString> queue;
    queue.enqueue(QStringLiteral("x"));
    queue.enqueue(QStringLiteral("y"));
    QTest::newRow("QQueue<QString>") << QVariant::fromValue(queue) << parse(R"(["x","y"])");
    // The empty inner list must come back as an element and not vanish, so the outer list keeps
    // its size of three.
    QTest::newRow("QList<QList<int>>") << QVariant::fromValue(QList<QList<int>>{{1}, {2, 3}, {}})
                                       << parse("[[1],[2,3],[]]");
    // Inserted with "b" first; the order is of no importance here, since JSON objects compare by
    // key.
    QTest::newRow("QMap<QString,int>")
        << QVariant::fromValue(QMap<QString, int>{{QStringLiteral("b"), 2}, {QStringLiteral("a"), 1}})
        << parse(R"({"a":1,"b":2})");
    QTest::newRow("empty QMap<QString,int>") << QVariant::fromValue(QMap<QString, int>()) << parse("{}");
    QTest::newRow("QHash<QString,double>") << QVariant::fromValue(QHash<QString, double>{{QStringLiteral("k"), 1.5}})
                                           << parse(R"({"k":1.5})");
    QTest::newRow("QVariantList") << QVariant(QVariantList{true, QStringLiteral("s")}) << parse(R"([true,"s"])");
}

void tst_ContainerConverters::roundTrip()
{
    QFETCH(QVariant, value);
    QFETCH(QJsonValue, json);

    QJsonSerializer serializer;
    QCOMPARE(serializer.serialize(value), json);
    // The value's own type id is passed, so the generic container the converter returns must end
    // up as the original type.
    QCOMPARE(serializer.deserialize(json, value.userType()), value);
}

void tst_ContainerConverters::untypedElements()
{
    // The element type names no registered type: the elements take the serializer's own path.
    QJsonSerializer serializer;
    // The name registered for this type leads to no element type, so the numbers have to be
    // written and read without one and still end up as short.
    QQueue<short> queue;
    queue.enqueue(1);
    queue.enqueue(2);
    QCOMPARE(serializer.serialize(QVariant::fromValue(queue)), parse("[1,2]"));
    QCOMPARE(serializer.deserialize<QQueue<short>>(parse("[1,2]")), queue);
}

void tst_ContainerConverters::elementFailureTrace_data()
{
    QTest::addColumn<int>("typeId");
    QTest::addColumn<QJsonValue>("json");
    QTest::addColumn<QStringList>("trace");

    // Positions count from zero: the bad "z" is the third element, hence [2].
    QTest::newRow("list element") << qMetaTypeId<QList<int>>() << parse(R"([1,2,"z"])") << QStringList{QStringLiteral("[2]")};
    // One frame for each level of nesting: position 1 in the outer list and position 1 in the
    // inner one.
    QTest::newRow("nested list element") << qMetaTypeId<QList<QList<int>>>() << parse(R"([[1],[2,"x"]])")
                                         << QStringList{QStringLiteral("[1]"), QStringLiteral("[1]")};
    QTest::newRow("map value") << qMetaTypeId<QMap<QString, int>>() << parse(R"({"w":1,"x":"bad"})")
                               << QStringList{QStringLiteral("x")};
    // The bad value is the second under "x", but the trace stops at the key and gives no position
    // within its array.
    QTest::newRow("multi-map value") << qMetaTypeId<IntMultiMap>() << parse(R"({"x":[1,"bad"]})")
                                     << QStringList{QStringLiteral("x")};
    // A well-formed pair is traced by its key, "y", and not by its position. Malformed pairs, in
    // multiMapRejects, are traced by position instead.
    QTest::newRow("multi-map pair") << qMetaTypeId<IntMultiMap>() << parse(R"([["x",1],["y","bad"]])")
                                    << QStringList{QStringLiteral("y")};
}

void tst_ContainerConverters::elementFailureTrace()
{
    QFETCH(int, typeId);
    QFETCH(QJsonValue, json);
    QFETCH(QStringList, trace);

    QJsonSerializer serializer;
    // Makes a string where an int is due an error, which each of these rows depends on.
    serializer.setValidationFlags(QJsonSerializer::StrictBasicTypes);
    try {
        serializer.deserialize(json, typeId);
        QFAIL("no exception");
    } catch (const QJsonDeserializationException &e) {
        QCOMPARE(traceNames(e), trace);
    }
}

void tst_ContainerConverters::elementWriteFailureTrace()
{
    // An element that nothing can write.
    QJsonSerializer serializer;
    try {
        // Neither element can be written. The expected [0] shows that writing stops at the first
        // failure.
        serializer.serialize(QVariant::fromValue(QList<Opaque>{{}, {}}));
        QFAIL("no exception");
    } catch (const QJsonSerializationException &e) {
        QCOMPARE(traceNames(e), QStringList{QStringLiteral("[0]")});
    }
}

void tst_ContainerConverters::notConvertible_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("message");

    // The message is compared letter by letter, so a change to the library's wording has to be
    // repeated here.
    QTest::newRow("list") << QVariant::fromValue(OpaqueList())
                          << QByteArray("Failed to serialize with error: Failed to convert type OpaqueList to a variant "
                                        "list. Make shure to register list types via "
                                        "QJsonSerializer::registerListConverters (or "
                                        "QJsonSerializer::registerSetConverters)");
    // Shared by maps and multi-maps: both fail with the same advice, to call
    // registerMapConverters.
    const QByteArray mapMessage = " to a variant map. Make shure to register map types via "
                                  "QJsonSerializer::registerMapConverters";
    // The + binds tighter than <<, so the two parts are joined before they go into the row.
    QTest::newRow("map") << QVariant::fromValue(OpaqueMap())
                         << "Failed to serialize with error: Failed to convert type OpaqueMap" + mapMessage;
    QTest::newRow("multi-map") << QVariant::fromValue(OpaqueMultiMap())
                               << "Failed to serialize with error: Failed to convert type OpaqueMultiMap" + mapMessage;
}

void tst_ContainerConverters::notConvertible()
{
    QFETCH(QVariant, value);
    QFETCH(QByteArray, message);

    QJsonSerializer serializer;
    try {
        serializer.serialize(value);
        QFAIL("no exception");
    } catch (const QJsonSerializationException &e) {
        QCOMPARE(e.message(), message);
        // The container itself could not be converted and no element was reached, so there is no
        // position or key to report.
        QVERIFY(e.propertyTrace().isEmpty());
    }
}

void tst_ContainerConverters::multiMapRoundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QJsonValue>("json");

    IntMultiMap plain;
    plain.insert(QStringLiteral("a"), 1);
    plain.insert(QStringLiteral("b"), 2);
    // In the object shape even a single value stands in an array: "a" gives [1], not 1.
    QTest::newRow("map, object") << QVariant::fromValue(plain) << Mode::Map << parse(R"({"a":[1],"b":[2]})");
    QTest::newRow("map, pairs") << QVariant::fromValue(plain) << Mode::List << parse(R"([["a",1],["b",2]])");

    // Each key's values in the container's order: the newest first.
    QTest::newRow("repeated keys, object") << QVariant::fromValue(repeatedMultiMap()) << Mode::Map
                                           << parse(R"({"a":[2,1],"b":[3]})");
    QTest::newRow("repeated keys, pairs") << QVariant::fromValue(repeatedMultiMap()) << Mode::List
                                          << parse(R"([["a",2],["a",1],["b",3]])");
    // The hash has no key order of its own, yet in the pair shape the JSON is expected with "a"
    // before "b". The array comparison would notice any other order.
    QTest::newRow("hash, object") << QVariant::fromValue(repeatedMultiHash()) << Mode::Map
                                  << parse(R"({"a":[2,1],"b":[3]})");
    QTest::newRow("hash, pairs") << QVariant::fromValue(repeatedMultiHash()) << Mode::List
                                 << parse(R"([["a",2],["a",1],["b",3]])");

    QTest::newRow("empty, object") << QVariant::fromValue(IntMultiMap()) << Mode::Map << parse("{}");
    QTest::newRow("empty, pairs") << QVariant::fromValue(IntMultiHash()) << Mode::List << parse("[]");
}

void tst_ContainerConverters::multiMapRoundTrip()
{
    QFETCH(QVariant, value);
    QFETCH(Mode, mode);
    QFETCH(QJsonValue, json);

    QJsonSerializer serializer;
    serializer.setMultiMapMode(mode);
    QCOMPARE(serializer.serialize(value), json);

    const QVariant read = serializer.deserialize(json, value.userType());
    QCOMPARE(read.userType(), value.userType());
    // For "a":[2,1] the value 2 has to end up in front again. Since a multi-map puts the newest
    // insertion first, plainly inserting in JSON order would turn the values round to 1, 2.
    QCOMPARE(read, value);
    if (value.userType() == qMetaTypeId<IntMultiHash>()) {
        // Equality of multi-hashes ignores the order of a key's values.
        const auto original = value.value<IntMultiHash>();
        const auto copy = read.value<IntMultiHash>();
        // uniqueKeys names "a" once, and values(key) then compares its whole sequence, newest
        // first.
        for (const QString &key : original.uniqueKeys())
            QCOMPARE(copy.values(key), original.values(key));
    }
}

void tst_ContainerConverters::multiMapReadsBothShapes()
{
    // Whatever the setting, both shapes are read.
    QJsonSerializer serializer;
    for (const Mode mode : {Mode::Map, Mode::List}) {
        serializer.setMultiMapMode(mode);
        QCOMPARE(serializer.deserialize<IntMultiMap>(parse(R"({"a":[2,1],"b":[3]})")), repeatedMultiMap());
        // The two pairs for "a" are separated by "b": a key's pairs need not be adjacent, but
        // their order among themselves still decides the order of its values.
        QCOMPARE(serializer.deserialize<IntMultiMap>(parse(R"([["a",2],["b",3],["a",1]])")), repeatedMultiMap());
    }
    // A lone value under a key is that key's one value.
    QCOMPARE(serializer.deserialize<IntMultiMap>(parse(R"({"a":[2,1],"b":3})")), repeatedMultiMap());
}

void tst_ContainerConverters::multiMapUnreadableMode()
{
    // Called directly with a PlainHelper, because setMultiMapMode takes a Mode and could not pass
    // on the unusable settings tried here.
    QJsonMultiMapConverter converter;
    const QVariant value = QVariant::fromValue(repeatedMultiMap());
    const int typeId = value.userType();

    // A text that is no mode falls back to the object shape. The temporary unique_ptr lives until
    // the full expression ends, so the raw pointer stays valid throughout serialize.
    QCOMPARE(converter.serialize(typeId, value, std::make_unique<PlainHelper>(QStringLiteral("nonsense")).get()),
             parse(R"({"a":[2,1],"b":[3]})"));
    // An invalid QVariant, as a helper without this property would return, has the same fallback.
    QCOMPARE(converter.serialize(typeId, value, std::make_unique<PlainHelper>(QVariant()).get()),
             parse(R"({"a":[2,1],"b":[3]})"));
    // Anything that converts to the setting's type counts as that value.
    QCOMPARE(converter.serialize(typeId, value, std::make_unique<PlainHelper>(1).get()),
             parse(R"([["a",2],["a",1],["b",3]])"));
}

void tst_ContainerConverters::multiMapRejects_data()
{
    QTest::addColumn<QJsonValue>("json");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QStringList>("trace");

    // The number in the message is the QJsonValue::Type, 3 for a string and 2 for a number. The
    // value as a whole is refused, so the trace is empty.
    QTest::newRow("string") << QJsonValue(QStringLiteral("x"))
                            << QByteArray("Failed to deserialize with error: Unsupported JSON-Type: 3") << QStringList();
    QTest::newRow("number") << QJsonValue(4) << QByteArray("Failed to deserialize with error: Unsupported JSON-Type: 2")
                            << QStringList();
    const QByteArray badPair("Failed to deserialize with error: Invalid multi-map entry: expected an array of a key "
                             "string and a value");
    // The first pair is sound, so [1] shows that the position of the bad entry is reported and not
    // just the start of the array.
    QTest::newRow("pair of three") << parse(R"([["a",1],["b",2,3]])") << badPair << QStringList{QStringLiteral("[1]")};
    // The length is right but the key is not a string, and a number is not converted into one.
    QTest::newRow("number key") << parse(R"([[1,1]])") << badPair << QStringList{QStringLiteral("[0]")};
    // The entry is not an array at all; it gets the same message as a pair of the wrong length.
    QTest::newRow("no pair") << parse(R"(["a"])") << badPair << QStringList{QStringLiteral("[0]")};
}

void tst_ContainerConverters::multiMapRejects()
{
    QFETCH(QJsonValue, json);
    QFETCH(QByteArray, message);
    QFETCH(QStringList, trace);

    QJsonSerializer serializer;
    const auto *helper = static_cast<const QJsonTypeConverter::SerializationHelper *>(&serializer);
    try {
        // The converter is called directly, with the serializer only as its helper, so the message
        // and trace are the converter's own.
        QJsonMultiMapConverter().deserialize(qMetaTypeId<IntMultiMap>(), json, nullptr, helper);
        QFAIL("no exception");
    } catch (const QJsonDeserializationException &e) {
        QCOMPARE(e.message(), message);
        QCOMPARE(traceNames(e), trace);
    }
}

void tst_ContainerConverters::multiMapOfApplicationType()
{
    // Registered in initTestCase with QJsonSerializer::registerMapConverters<QStringList>().
    QMultiHash<QString, QStringList> hash;
    hash.insert(QStringLiteral("k"), {QStringLiteral("x"), QStringLiteral("y")});
    // A second value under the same key, and an empty one. In the object shape the outer array
    // holds the key's values and the inner arrays are the values, so the result is
    // {"k":[[],["x","y"]]}.
    hash.insert(QStringLiteral("k"), {});
    QJsonSerializer serializer;
    for (const Mode mode : {Mode::Map, Mode::List}) {
        serializer.setMultiMapMode(mode);
        const QJsonValue json = serializer.serialize(QVariant::fromValue(hash));
        const auto read = serializer.deserialize<QMultiHash<QString, QStringList>>(json);
        QCOMPARE(read.values(QStringLiteral("k")), hash.values(QStringLiteral("k")));
        // The empty list must count as a value: if it were taken for "no values", only one would
        // remain.
        QCOMPARE(read.size(), 2);
    }
}

void tst_ContainerConverters::linearWork_data()
{
    // Each row holds a function that builds its container at a given size, because linearWork
    // needs the same shape at two sizes.
    QTest::addColumn<std::function<QVariant(int)>>("make");
    QTest::addColumn<Mode>("mode");

    // Wrapped explicitly, since the type put into a row must match the column's type exactly. The
    // mode has no bearing on a plain list.
    QTest::newRow("QList") << std::function<QVariant(int)>([](int size) {
        QList<CountedValue> list;
        for (int i = 0; i < size; ++i)
            list.append(CountedValue(i));
        return QVariant::fromValue(list);
    }) << Mode::Map;
    QTest::newRow("QMap") << std::function<QVariant(int)>([](int size) {
        QMap<QString, CountedValue> map;
        for (int i = 0; i < size; ++i)
            map.insert(QString::number(i), CountedValue(i));
        return QVariant::fromValue(map);
    }) << Mode::Map;
    QTest::newRow("QHash") << std::function<QVariant(int)>([](int size) {
        QHash<QString, CountedValue> hash;
        for (int i = 0; i < size; ++i)
            hash.insert(QString::number(i), CountedValue(i));
        return QVariant::fromValue(hash);
    }) << Mode::Map;
    const auto pairedMultiHash = [](int size) {
        QMultiHash<QString, CountedValue> hash;
        // Integer division puts neighbours together: 0 and 1 under "0", 2 and 3 under "1". A size
        // of 1000 thus gives 500 keys with two values each, provided the size is even.
        for (int i = 0; i < size; ++i)
            hash.insert(QString::number(i / 2), CountedValue(i));
        return QVariant::fromValue(hash);
    };
    QTest::newRow("QMultiHash, two values a key") << std::function<QVariant(int)>(pairedMultiHash) << Mode::Map;
    QTest::newRow("QMultiHash, two values a key, as list") << std::function<QVariant(int)>(pairedMultiHash)
                                                           << Mode::List;
    // All values under one key: the shape in which work per key would grow with the values.
    const auto oneKeyMultiMap = [](int size) {
        QMultiMap<QString, CountedValue> map;
        for (int i = 0; i < size; ++i)
            map.insert(QStringLiteral("k"), CountedValue(i));
        return QVariant::fromValue(map);
    };
    QTest::newRow("QMultiMap, one key") << std::function<QVariant(int)>(oneKeyMultiMap) << Mode::Map;
    QTest::newRow("QMultiMap, one key, as list") << std::function<QVariant(int)>(oneKeyMultiMap) << Mode::List;
}

// Growth in time is the benchmark's affair; here the work is counted: every element is converted
// once in each direction, and the element copies per element do not grow with the size.
void tst_ContainerConverters::linearWork()
{
    QFETCH(std::function<QVariant(int)>, make);
    QFETCH(Mode, mode);

    // What one round trip cost: elements written, elements read, copies of elements made, and
    // whether the result equals the input.
    struct Work
    {
        qsizetype written = 0;
        qsizetype read = 0;
        qsizetype copies = 0;
        bool same = false;
    };
    // Uses a new serializer and a new converter for each size, so the written and read counts
    // belong to one run only.
    const auto roundTrip = [&](int size) {
        QJsonSerializer serializer;
        serializer.setMultiMapMode(mode);
        // Held by a shared pointer so that the counters can still be read here after the
        // serializer has used the converter.
        auto converter = QSharedPointer<CountedValueConverter>::create();
        serializer.addJsonTypeConverter(converter);
        const QVariant value = make(size);
        // The copy count is static and building the container has already raised it, so it is
        // cleared after make and just before the measured work.
        CountedValue::copies = 0;
        const QVariant read = serializer.deserialize(serializer.serialize(value), value.userType());
        // Braced initialisers are evaluated from left to right, so the copy count is taken before
        // the comparison runs and cannot include copies made by it.
        return Work{converter->written, converter->read, CountedValue::copies, read == value};
    };

    constexpr int small = 1000;
    // With 16 times the elements, quadratic work would raise the copies per element about 16
    // times, well clear of the factor of two allowed below.
    constexpr int large = 16 * small;
    const Work few = roundTrip(small);
    const Work many = roundTrip(large);
    QVERIFY(few.same);
    QVERIFY(many.same);
    // Exactly one conversion per element in each direction; a second pass over the elements would
    // show here as twice the size.
    QCOMPARE(few.written, small);
    QCOMPARE(few.read, small);
    QCOMPARE(many.written, large);
    QCOMPARE(many.read, large);
    // A count of zero would mean that copying was not being observed, and the bound below would
    // then say nothing about growth.
    QVERIFY(few.copies > 0);
    // Compares copies per element without dividing: many.copies / large may be at most twice
    // few.copies / small. With 3000 copies for 1000 elements, 16000 elements may take up to 96000,
    // which is 6 each.
    QVERIFY2(many.copies * small <= 2 * few.copies * large,
             qPrintable(QStringLiteral("%1 copies for %2 elements, %3 for %4")
                            .arg(few.copies).arg(small).arg(many.copies).arg(large)));
}

QTEST_GUILESS_MAIN(tst_ContainerConverters)
#include "tst_containerconverters.moc"
