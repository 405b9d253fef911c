// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include <qjsonwrapperconverter.h>
#include <qrestjson.h>

#include <qjsondeserializationexception.h>
#include <qjsonserializer.h>

#include <QtTest>

// Checks that JSON reads through a wrapper registration, where one named property is read as a
// type chosen at registration, fail cleanly. One test counts live Counted instances after a failed
// read. The other feeds the same text to Wrapped and to Direct and expects the same message and
// trace. The registrations in initTestCase are shared by both tests and must come first, and Qt
// Test runs that slot before the others. The data slots supply text and validation flags, which
// each test sets on its serializers before it reads.
class Item
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
public:
    QString name;
    friend bool operator==(const Item &a, const Item &b) { return a.name == b.name; }
    friend bool operator!=(const Item &a, const Item &b) { return !(a == b); }
};

// A wrapped gadget read in pointer form that counts its live instances.
class Counted
{
    Q_GADGET
    Q_PROPERTY(QVariant data MEMBER data)
public:
    Counted() { ++alive; }
    Counted(const Counted &other)
        : data(other.data)
    {
        // A copy is an instance of its own: without this its destructor would lower the count for
        // an object that was never added.
        ++alive;
    }
    ~Counted() { --alive; }
    // Assignment makes no new instance, so the default leaves the count right.
    Counted &operator=(const Counted &) = default;

    QVariant data;
    static int alive;
};

// Nothing resets this between rows, so an instance left behind by one row also fails the rows
// after it.
int Counted::alive = 0;

Q_DECLARE_METATYPE(Counted *)

// Keys are walked in sorted order: "a" is read before its failing siblings.
class Holder
{
    Q_GADGET
    Q_PROPERTY(Counted *a MEMBER a)
    Q_PROPERTY(Item b MEMBER b)
public:
    // A raw pointer that Holder has no destructor to delete, so dropping a half-read Holder does
    // not by itself bring Counted::alive down.
    Counted *a = nullptr;
    Item b;
};

// Its wrapped property cannot take what its sub-type reads, so the write is refused.
class Refusing
{
    Q_GADGET
    Q_PROPERTY(int data MEMBER data)
public:
    int data = 0;
};

// Two envelopes alike but for the wrapper: Direct declares the type that Wrapped's data reads as.
class Wrapped
{
    Q_GADGET
    Q_PROPERTY(int code MEMBER code)
    Q_PROPERTY(QVariant data MEMBER data)
public:
    int code = 0;
    QVariant data;
};

class Direct
{
    Q_GADGET
    Q_PROPERTY(int code MEMBER code)
    Q_PROPERTY(Item data MEMBER data)
public:
    int code = 0;
    Item data;
};

class tst_QRestWrapperRead : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void failedReadLeavesNothing_data();
    void failedReadLeavesNothing();
    void failuresReadAsTheGadgetConverter_data();
    void failuresReadAsTheGadgetConverter();
};

void tst_QRestWrapperRead::initTestCase()
{
    qRegisterMetaType<Counted>();
    qRegisterMetaType<Item>();
    // Needed by the row that reads a QList<Holder>.
    QJsonSerializer::registerListConverters<Holder>();
    // With this, {"data":{"name":"fig"}} read as a Counted pointer gives a Counted whose data
    // holds an Item.
    QJsonWrapperConverter::registerWrapper(qMetaTypeId<Counted *>(), "data", qMetaTypeId<Item>());
    // Refusing::data is an int but is read as a Counted pointer, which does not convert to int.
    // That mismatch is what makes the write fail.
    QJsonWrapperConverter::registerWrapper(qMetaTypeId<Refusing>(), "data", qMetaTypeId<Counted *>());
    QJsonWrapperConverter::registerWrapper(qMetaTypeId<Wrapped>(), "data", qMetaTypeId<Item>());
}

void tst_QRestWrapperRead::failedReadLeavesNothing_data()
{
    QTest::addColumn<QMetaType>("type");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("flags");

    // Kept as int because the column is int; the test turns it back into ValidationFlags.
    const int noExtra = QJsonSerializer::NoExtraProperties;
    const int all = QJsonSerializer::AllProperties;
    QTest::newRow("extra key after it") << QMetaType::fromType<Holder>()
                                        << QByteArray(R"({"a":{"data":{"name":"fig"}},"z":1})") << noExtra;
    // Here "a" is complete when "colour", which Item does not have, fails the read of "b".
    QTest::newRow("sibling fails inside") << QMetaType::fromType<Holder>()
                                          << QByteArray(R"({"a":{"data":{"name":"fig"}},"b":{"colour":1}})") << noExtra;
    // Nothing in the text is wrong by itself: only AllProperties makes the absent "b" an error.
    QTest::newRow("sibling missing") << QMetaType::fromType<Holder>() << QByteArray(R"({"a":{"data":{"name":"fig"}}})")
                                     << all;
    QTest::newRow("wrapped value fails") << QMetaType::fromType<Holder>()
                                         << QByteArray(R"({"a":{"data":{"colour":1}}})") << noExtra;
    // The first element is read whole, since an empty object passes NoExtraProperties, and the
    // second fails on "z". The Counted of a finished element has to go as well.
    QTest::newRow("list element after it") << QMetaType::fromType<QList<Holder>>()
                                           << QByteArray(R"([{"a":{"data":{}}},{"z":1}])") << noExtra;
}

void tst_QRestWrapperRead::failedReadLeavesNothing()
{
    QFETCH(QMetaType, type);
    QFETCH(QByteArray, text);
    QFETCH(int, flags);

    QRestJson json;
    json.serializer()->setValidationFlags(QJsonSerializer::ValidationFlags(flags));
    QVERIFY_THROWS_EXCEPTION(QJsonDeserializationException, json.fromJson(text, type));
    // The exception has been caught by now, so whatever the read created must already be
    // destroyed.
    QCOMPARE(Counted::alive, 0);

    // The refused write of a wrapped property keeps nothing of what was read for it.
    const Refusing refusing = json.fromJson<Refusing>(R"({"data":{"data":{"name":"fig"}}})");
    // No exception is expected under either flag setting, because each object in the text holds
    // exactly the one property of its type. The int keeps its initial 0.
    QCOMPARE(refusing.data, 0);
    QCOMPARE(Counted::alive, 0);
}

void tst_QRestWrapperRead::failuresReadAsTheGadgetConverter_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("flags");

    const int noExtra = QJsonSerializer::NoExtraProperties;
    QTest::newRow("extra key") << QByteArray(R"({"code":1,"colour":2})") << noExtra;
    QTest::newRow("extra key with NUL") << QByteArray(R"({"code":1,"x\u0000y":2})") << noExtra;
    QTest::newRow("extra key inside wrapped") << QByteArray(R"({"data":{"name":"fig","colour":2}})") << noExtra;
    QTest::newRow("NUL key inside wrapped") << QByteArray(R"({"data":{"x\u0000y":2}})") << noExtra;
    // Both outer properties are present, so AllProperties can only fail on the name missing from
    // the inner object.
    QTest::newRow("missing inside wrapped") << QByteArray(R"({"code":1,"data":{}})")
                                            << int(QJsonSerializer::AllProperties);
}

void tst_QRestWrapperRead::failuresReadAsTheGadgetConverter()
{
    QFETCH(QByteArray, text);
    QFETCH(int, flags);

    QRestJson json;
    json.serializer()->setValidationFlags(QJsonSerializer::ValidationFlags(flags));
    QJsonSerializer plain;
    plain.setValidationFlags(QJsonSerializer::ValidationFlags(flags));

    QByteArray wrappedMessage;
    QJsonSerializerException::PropertyTrace wrappedTrace;
    // QFAIL leaves the test if the read succeeds, so the comparisons at the end work on two caught
    // failures and not on two empty messages.
    try {
        json.fromJson<Wrapped>(text);
        QFAIL("the wrapper converter read it");
    } catch (const QJsonDeserializationException &e) {
        wrappedMessage = e.message();
        wrappedTrace = e.propertyTrace();
    }
    QByteArray directMessage;
    QJsonSerializerException::PropertyTrace directTrace;
    try {
        plain.deserializeFrom<Direct>(text);
        QFAIL("the gadget converter read it");
    } catch (const QJsonDeserializationException &e) {
        directMessage = e.message();
        directTrace = e.propertyTrace();
    }

    QCOMPARE(wrappedMessage, directMessage);
    // Equal messages could both carry the NUL of the key, so its absence is checked separately.
    QVERIFY(!wrappedMessage.contains('\0'));
    QCOMPARE(wrappedTrace, directTrace);
}

QTEST_GUILESS_MAIN(tst_QRestWrapperRead)
#include "tst_qrestwrapperread.moc"
