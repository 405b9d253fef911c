// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

// Input as a careless peer or an attacker would send it: reads that fail half-way, numbers
// that do not fit, keys that only look like property names.

#include <korvexfailure.h>
#include <qjsonserializer.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qline.h>
#include <QtCore/qpoint.h>
#include <QtCore/qrect.h>
#include <QtCore/qsize.h>
#include <QtTest/qtest.h>

#include <chrono>
#include <cfloat>
#include <limits>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <variant>

// Counts its instances, so a test sees whether every one made was freed again.
class Leaf
{
    Q_GADGET
    Q_PROPERTY(int value MEMBER value)
public:
    // Leaf::live goes up in both constructors and down in the destructor, so it equals the number
    // of Leaf objects that exist now. A test that ends with a value above zero has left one
    // behind.
    Leaf() { ++live; }
    // The copy must count too, because the destructor takes one off for copies as well; without
    // this line one copy made and destroyed would leave live at -1. With a copy constructor
    // declared there is no implicit move constructor, so moves also come through here.
    Leaf(const Leaf &other) : value(other.value) { ++live; }
    // Assignment changes a value but neither makes nor ends an object, so it leaves the count
    // alone.
    Leaf &operator=(const Leaf &) = default;
    ~Leaf() { --live; }
    friend bool operator==(const Leaf &a, const Leaf &b) { return a.value == b.value; }

    int value = 0;
    static int live;
};
int Leaf::live = 0;

// A QObject that can hold another Node and a gadget pointer. Deleting a Node also deletes the
// QObject children it has, but its destructor does nothing about leaf, so whoever deletes a Node
// has to deal with its Leaf separately.
class Node : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int value MEMBER value)
    Q_PROPERTY(Node *child MEMBER child)
    Q_PROPERTY(Leaf *leaf MEMBER leaf)
    Q_PROPERTY(int zeta MEMBER zeta)
public:
    // QMetaObject::newInstance finds only constructors marked Q_INVOKABLE, so the mark is needed
    // to create the object from its meta object.
    Q_INVOKABLE explicit Node(QObject *parent = nullptr) : QObject(parent) { ++live; }
    ~Node() override { --live; }

    int value = 0;
    Node *child = nullptr;
    Leaf *leaf = nullptr;
    int zeta = 0;
    static int live;
};
int Node::live = 0;

// Every pointer form a read can create without an owner. Keys are read in sorted order, so
// a bad "zeta" fails after everything else has been read.
class Holder
{
    // Holder has no destructor and its copies are shallow: destroying one frees none of the
    // objects its pointers lead to, and two copies point to the same objects.
    Q_GADGET
    Q_PROPERTY(Leaf *leaf MEMBER leaf)
    Q_PROPERTY(QList<Leaf *> leaves MEMBER leaves)
    Q_PROPERTY(std::optional<Leaf *> maybe MEMBER maybe)
    Q_PROPERTY(QMap<QString, Leaf *> table MEMBER table)
    Q_PROPERTY(std::pair<Leaf *, int> pair MEMBER pair)
    Q_PROPERTY(Node *object MEMBER object)
    Q_PROPERTY(QPointer<Node> tracked MEMBER tracked)
    Q_PROPERTY(QList<Node *> objects MEMBER objects)
    Q_PROPERTY(Leaf *fixed READ fixed)
    Q_PROPERTY(int zeta MEMBER zeta)
public:
    // A property with READ alone is read-only. The getter returns null, so a Leaf made for this
    // key can't be reached through the Holder afterwards.
    Leaf *fixed() const { return nullptr; }
    // The pointers are compared by address, not by what they point to, so two Holders read
    // separately from the same JSON are unequal once each has its own Leaf. fixed is left out
    // because it is the same for every Holder.
    friend bool operator==(const Holder &a, const Holder &b)
    {
        return std::tie(a.leaf, a.leaves, a.maybe, a.table, a.pair, a.object, a.tracked, a.objects, a.zeta)
            == std::tie(b.leaf, b.leaves, b.maybe, b.table, b.pair, b.object, b.tracked, b.objects, b.zeta);
    }
    friend bool operator!=(const Holder &a, const Holder &b) { return !(a == b); }

    Leaf *leaf = nullptr;
    QList<Leaf *> leaves;
    std::optional<Leaf *> maybe;
    QMap<QString, Leaf *> table;
    std::pair<Leaf *, int> pair{nullptr, 0};
    Node *object = nullptr;
    QPointer<Node> tracked;
    QList<Node *> objects;
    int zeta = 0;
};

// Puts a Holder inside a QObject. The gadget itself can't be a QObject parent, so objects read
// into it need one further out, and here the Owner can serve. It keeps no instance count, so a
// leftover Owner shows only among its parent's children.
class Owner : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Holder holder MEMBER holder)
public:
    Q_INVOKABLE explicit Owner(QObject *parent = nullptr) : QObject(parent) {}
    Holder holder;
};

// One property for each number type under test, so that a number also passes through the property
// path and not only through a direct read. size adds one more level of nesting.
class Numbers
{
    Q_GADGET
    Q_PROPERTY(int i MEMBER i)
    Q_PROPERTY(short s MEMBER s)
    Q_PROPERTY(uint u MEMBER u)
    Q_PROPERTY(qint64 l MEMBER l)
    Q_PROPERTY(quint64 ul MEMBER ul)
    Q_PROPERTY(double d MEMBER d)
    Q_PROPERTY(float f MEMBER f)
    Q_PROPERTY(QSize size MEMBER size)
public:
    int i = 0;
    short s = 0;
    uint u = 0;
    qint64 l = 0;
    quint64 ul = 0;
    double d = 0;
    float f = 0;
    QSize size;
};

// Keyed and KeyedGadget have the same single property, once in a QObject and once in a gadget. The
// two differ for unknown keys: a QObject can take dynamic properties, a gadget can't.
class Keyed : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int i MEMBER i)
public:
    Q_INVOKABLE explicit Keyed(QObject *parent = nullptr) : QObject(parent) {}
    int i = 0;
};

class KeyedGadget
{
    Q_GADGET
    Q_PROPERTY(int i MEMBER i)
public:
    int i = 0;
};

namespace {

using KorvexTest::messageOf;

// Test rows hold their target type as an int, which lets one column name unrelated types and lets
// deserialize pick the type at run time.
template <typename T>
int typeOf()
{
    return qMetaTypeId<T>();
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A function with a matching _data
// function runs once for each row added there.
class tst_HostileInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void failedReadLeavesNothing_data();
    void failedReadLeavesNothing();
    void refusedAlternativeLeavesNothing();
    void refusedWriteLeavesNothing();
    void successfulReadOwnership();
    void trackedObjectInGadgetHasOwner();

    void numbers_data();
    void numbers();
    void numbersInGeometry_data();
    void numbersInGeometry();
    void numberMessage();

    void nulInKey_data();
    void nulInKey();
};

// Runs once, before the first test function. The registrations are static calls, not tied to one
// serializer, so each test can build its own serializer and still find the converters.
void tst_HostileInput::initTestCase()
{
    qRegisterMetaType<Leaf>();
    qRegisterMetaType<Leaf *>();
    qRegisterMetaType<Holder>();
    qRegisterMetaType<Numbers>();
    qRegisterMetaType<KeyedGadget>();
    QJsonSerializer::registerPointerConverters<Node>();
    QJsonSerializer::registerPointerConverters<Owner>();
    QJsonSerializer::registerPointerConverters<Keyed>();
    QJsonSerializer::registerListConverters<Leaf *>();
    QJsonSerializer::registerListConverters<Leaf>();
    QJsonSerializer::registerListConverters<Node *>();
    QJsonSerializer::registerListConverters<Holder>();
    QJsonSerializer::registerMapConverters<Leaf *>();
    QJsonSerializer::registerOptionalConverters<Leaf *>();
    QJsonSerializer::registerPairConverters<Leaf *, int>();
    QJsonSerializer::registerPairConverters<int, int>();
    // Needed for the Either type in refusedAlternativeLeavesNothing; the order of the alternatives
    // here has to match the variant's.
    QJsonSerializer::registerVariantConverters<QList<Leaf *>, QVariantList>();
}

// Called after every row, also when a check failed and returned early. By then the test has
// compared the counters, so the reset hides nothing from it.
void tst_HostileInput::cleanup()
{
    // A failed row must not make the next one fail too.
    Leaf::live = 0;
    Node::live = 0;
}

void tst_HostileInput::failedReadLeavesNothing_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("type");
    // False means the read gets a null parent, so no QObject outside the result can take over what
    // was made.
    QTest::addColumn<bool>("withParent");

    const int holder = typeOf<Holder>();
    // The leaf is complete when "zeta" meets an array where an int is needed. One Leaf exists at
    // that point and has to be gone once the exception arrives.
    QTest::newRow("gadget pointer in a gadget") << QByteArray(R"({"leaf":{"value":1},"zeta":[]})") << holder << true;
    QTest::newRow("list of gadget pointers") << QByteArray(R"({"leaves":[{},{}],"zeta":[]})") << holder << true;
    // Here the list itself fails: the first element is finished when the second finds an array for
    // its int value, so the list never reaches the Holder.
    QTest::newRow("list of gadget pointers, bad element")
        << QByteArray(R"({"leaves":[{},{"value":[]}]})") << holder << true;
    QTest::newRow("optional gadget pointer") << QByteArray(R"({"maybe":{},"zeta":[]})") << holder << true;
    QTest::newRow("map of gadget pointers") << QByteArray(R"({"table":{"a":{},"b":{}},"zeta":[]})") << holder << true;
    // The first half of the pair is read before the second half turns out to be an array instead
    // of an int, so the Leaf exists while there is no complete pair to hold it.
    QTest::newRow("pair.first") << QByteArray(R"({"pair":[{},[]]})") << holder << true;
    // Two Nodes and one Leaf are at stake: the object, its child and its leaf.
    QTest::newRow("unparented object in a gadget")
        << QByteArray(R"({"object":{"child":{"value":1},"leaf":{}},"zeta":[]})") << holder << true;
    QTest::newRow("tracked object in a gadget") << QByteArray(R"({"tracked":{"child":{}},"zeta":[]})") << holder << false;
    QTest::newRow("object list in a gadget")
        << QByteArray(R"({"objects":[{"child":{}},{"leaf":{}}],"zeta":[]})") << holder << true;
    // The first Holder is read completely and only the second fails. Dropping the finished Holder
    // would not free its Leaf, as a gadget doesn't own what it points to.
    QTest::newRow("list of gadgets holding pointers")
        << QByteArray(R"([{"leaf":{}},{"zeta":[]}])") << typeOf<QList<Holder>>() << true;
    // Deleting the Node alone would leave Leaf::live at 1, because the Node's destructor doesn't
    // delete its leaf.
    QTest::newRow("gadget pointer member of an object")
        << QByteArray(R"({"leaf":{},"zeta":[]})") << typeOf<Node *>() << true;
    // The same JSON is read without and with a parent. Both make four Nodes, three elements and
    // one child, and one Leaf before the last element fails; with a parent, the elements must also
    // disappear from its children.
    QTest::newRow("object list, no parent")
        << QByteArray(R"([{"child":{}},{"leaf":{}},{"zeta":[]}])") << typeOf<QList<Node *>>() << false;
    QTest::newRow("object list, with parent")
        << QByteArray(R"([{"child":{}},{"leaf":{}},{"zeta":[]}])") << typeOf<QList<Node *>>() << true;
    // Keys are read as leaf, tracked, zeta, so both a Leaf and a Node exist two levels down when
    // the read fails.
    QTest::newRow("tracked in a gadget in an object")
        << QByteArray(R"({"holder":{"tracked":{},"leaf":{},"zeta":[]}})") << typeOf<Owner *>() << true;
}

void tst_HostileInput::failedReadLeavesNothing()
{
    QFETCH(QByteArray, json);
    QFETCH(int, type);
    QFETCH(bool, withParent);

    QJsonSerializer serializer;
    QObject parent;
    QVERIFY_THROWS_EXCEPTION(QJsonDeserializationException,
                             serializer.deserializeFrom(json, type, withParent ? &parent : nullptr));
    // The counters are compared while parent is still alive. Its destructor would delete children
    // left behind and so bring Node::live down by itself.
    QCOMPARE(Leaf::live, 0);
    QCOMPARE(Node::live, 0);
    // Catches what the counters can't, such as an Owner, which doesn't count its instances.
    QVERIFY(parent.children().isEmpty());
}

void tst_HostileInput::refusedAlternativeLeavesNothing()
{
    // The list alternative makes a gadget, then refuses the second element; the untyped
    // alternative takes the value. What the refused one made must not survive the success.
    QJsonSerializer serializer;
    using Either = std::variant<QList<Leaf *>, QVariantList>;
    const auto value = serializer.deserializeFrom<Either>(R"([{"value":1},{"value":[]}])");
    // Index 1 is the QVariantList. It proves that the first alternative was refused; had it been
    // taken, the live Leaf objects would be a proper result and not leftovers.
    QCOMPARE(value.index(), std::size_t(1));
    QCOMPARE(Leaf::live, 0);
}

void tst_HostileInput::refusedWriteLeavesNothing()
{
    // Qt refuses to write a read-only property; what was read for it is not kept anywhere.
    QJsonSerializer serializer;
    // The read succeeds although the property can't be written, so no exception is expected here.
    // The Leaf with value 1 has to be freed within the call.
    const auto holder = serializer.deserializeFrom<Holder>(R"({"fixed":{"value":1}})");
    Q_UNUSED(holder);
    QCOMPARE(Leaf::live, 0);
}

void tst_HostileInput::successfulReadOwnership()
{
    QJsonSerializer serializer;
    QObject parent;
    {
        // With a parent, the objects are its children; gadget pointers are the caller's.
        const auto nodes = serializer.deserializeFrom<QList<Node *>>(R"([{"leaf":{"value":2}},{}])", &parent);
        QCOMPARE(nodes.size(), 2);
        QCOMPARE(parent.children().size(), 2);
        QCOMPARE(nodes.at(0)->leaf->value, 2);
        // The Leaf has to go before its Node, since the pointer to it is reached through the Node
        // and is lost afterwards.
        delete nodes.at(0)->leaf;
        qDeleteAll(parent.children());
    }
    {
        // Without one, everything read is the caller's.
        const auto nodes = serializer.deserializeFrom<QList<Node *>>(R"([{"child":{}},{}])");
        QCOMPARE(nodes.size(), 2);
        QCOMPARE(nodes.at(0)->parent(), nullptr);
        QCOMPARE(nodes.at(0)->child->parent(), nodes.at(0));
        // Deletes the two list elements; the child goes with the first one as its QObject child.
        // That accounts for all three Nodes, so the count below can reach 0.
        qDeleteAll(nodes);
    }
    QCOMPARE(Node::live, 0);
    QCOMPARE(Leaf::live, 0);
}

void tst_HostileInput::trackedObjectInGadgetHasOwner()
{
    QJsonSerializer serializer;
    {
        // A QPointer does not own: the object belongs to the object the gadget is part of.
        std::unique_ptr<Owner> owner(serializer.deserializeFrom<Owner *>(R"({"holder":{"tracked":{"value":3}}})"));
        QVERIFY(owner);
        QVERIFY(owner->holder.tracked);
        QCOMPARE(owner->holder.tracked->value, 3);
        // The parent is the Owner and not the Holder, which is no QObject. When the unique_ptr
        // leaves its scope, deleting the Owner deletes the tracked Node too, which the count after
        // the block confirms.
        QCOMPARE(owner->holder.tracked->parent(), owner.get());
    }
    QCOMPARE(Node::live, 0);
    {
        // Or to the parent the caller gives.
        QObject parent;
        const auto holder = serializer.deserializeFrom<Holder>(R"({"tracked":{"value":4}})", &parent);
        QVERIFY(holder.tracked);
        // The Holder is the outermost value here, so the caller's parent is the nearest QObject.
        // Destroying that parent at the end of the block frees the Node; the Holder's own end
        // would not.
        QCOMPARE(holder.tracked->parent(), &parent);
    }
    QCOMPARE(Node::live, 0);
}

void tst_HostileInput::numbers_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("expected"); // invalid: the read must fail

    // A default-constructed QVariant is invalid, which is how a row says that the read must throw.
    const QVariant fails;
    QTest::newRow("int max") << QByteArray("2147483647") << typeOf<int>() << QVariant(2147483647);
    // Written as a subtraction because 2147483648 doesn't fit an int: the minus sign would apply
    // to a literal of a wider type.
    QTest::newRow("int min") << QByteArray("-2147483648") << typeOf<int>() << QVariant(int(-2147483647 - 1));
    QTest::newRow("int max + 1") << QByteArray("2147483648") << typeOf<int>() << fails;
    QTest::newRow("int 1e10") << QByteArray("1e10") << typeOf<int>() << fails;
    QTest::newRow("int -1e308") << QByteArray("-1e308") << typeOf<int>() << fails;
    // Rounding comes before the fit is judged: 3.5 becomes 4, and further down -0.4 becomes 0 and
    // is accepted for an unsigned type.
    QTest::newRow("int 3.5 rounds as Qt does") << QByteArray("3.5") << typeOf<int>() << QVariant(4);
    // Narrow types need their own limits. 70000 fits an int but not a short, and cut to 16 bits it
    // would turn into 4464 without any error.
    QTest::newRow("short 70000") << QByteArray("70000") << typeOf<short>() << fails;
    QTest::newRow("short -32768") << QByteArray("-32768") << typeOf<short>() << QVariant::fromValue(short(-32768));
    QTest::newRow("ushort 65535") << QByteArray("65535") << typeOf<ushort>() << QVariant::fromValue(ushort(65535));
    QTest::newRow("ushort -1") << QByteArray("-1") << typeOf<ushort>() << fails;
    QTest::newRow("schar 128") << QByteArray("128") << typeOf<signed char>() << fails;
    QTest::newRow("uchar 255") << QByteArray("255") << typeOf<uchar>() << QVariant::fromValue(uchar(255));
    // A plain conversion would wrap -1 to 4294967295, a valid uint, so the sign has to be checked
    // first.
    QTest::newRow("uint -1") << QByteArray("-1") << typeOf<uint>() << fails;
    QTest::newRow("uint max") << QByteArray("4294967295") << typeOf<uint>() << QVariant(4294967295u);
    QTest::newRow("uint max + 1") << QByteArray("4294967296") << typeOf<uint>() << fails;
    QTest::newRow("uint -0.4") << QByteArray("-0.4") << typeOf<uint>() << QVariant(0u);
    // 2^53 + 1 is the first whole number a double can't hold. Getting it back exactly shows that
    // the value didn't pass through a double on its way.
    QTest::newRow("qint64 2^53+1") << QByteArray("9007199254740993") << typeOf<qint64>()
                                   << QVariant(qint64(9007199254740993LL));
    QTest::newRow("qint64 -2^63") << QByteArray("-9223372036854775808") << typeOf<qint64>()
                                  << QVariant(std::numeric_limits<qint64>::min());
    // The largest qint64 is 2^63 - 1, but converted to double it rounds up to 2^63. A check that
    // merely compares doubles with "not greater than the maximum" would let this value through;
    // quint64 and 2^64 have the same edge.
    QTest::newRow("qint64 2^63") << QByteArray("9223372036854775808") << typeOf<qint64>() << fails;
    QTest::newRow("qint64 1e308") << QByteArray("1e308") << typeOf<qint64>() << fails;
    QTest::newRow("qint64 -1e308") << QByteArray("-1e308") << typeOf<qint64>() << fails;
    // 1e19 lies above the qint64 maximum of about 9.22e18 and below 2^64, about 1.84e19, so it has
    // to be accepted without a detour through the signed type.
    QTest::newRow("quint64 1e19") << QByteArray("1e19") << typeOf<quint64>()
                                  << QVariant(quint64(10000000000000000000ULL));
    QTest::newRow("quint64 -1") << QByteArray("-1") << typeOf<quint64>() << fails;
    QTest::newRow("quint64 2^64") << QByteArray("18446744073709551616") << typeOf<quint64>() << fails;
    QTest::newRow("nanoseconds 2^53+1") << QByteArray("9007199254740993") << typeOf<std::chrono::nanoseconds>()
                                        << QVariant::fromValue(std::chrono::nanoseconds(9007199254740993LL));
    QTest::newRow("double 1e308") << QByteArray("1e308") << typeOf<double>() << QVariant(1e308);
    // Loss of precision is no failure for a floating-point target: the value lies halfway between
    // two doubles and goes to the even one, 2^53.
    QTest::newRow("double 2^53+1") << QByteArray("9007199254740993") << typeOf<double>()
                                   << QVariant(9007199254740992.0);
    QTest::newRow("float 1e308") << QByteArray("1e308") << typeOf<float>() << fails;
    QTest::newRow("float -1e39") << QByteArray("-1e39") << typeOf<float>() << fails;
    // FLT_MAX written with enough digits for a double, so the upper limit itself counts as
    // fitting.
    QTest::newRow("float max") << QByteArray("3.4028234663852886e38") << typeOf<float>() << QVariant(FLT_MAX);
    QTest::newRow("float 1.5") << QByteArray("1.5") << typeOf<float>() << QVariant(1.5f);
    // One element out of range fails the whole list, even though the 1 before it was fine.
    QTest::newRow("list element") << QByteArray("[1,2147483648]") << typeOf<QList<int>>() << fails;
    QTest::newRow("list elements that fit") << QByteArray("[1,-2147483648]") << typeOf<QList<int>>()
                                            << QVariant::fromValue(QList<int>{1, -2147483647 - 1});
    QTest::newRow("pair member") << QByteArray("[1,-2147483649]") << typeOf<std::pair<int, int>>() << fails;
    QTest::newRow("property int") << QByteArray(R"({"i":2147483648})") << typeOf<Numbers>() << fails;
    QTest::newRow("property short") << QByteArray(R"({"s":70000})") << typeOf<Numbers>() << fails;
    QTest::newRow("property uint") << QByteArray(R"({"u":-1})") << typeOf<Numbers>() << fails;
    QTest::newRow("property qint64") << QByteArray(R"({"l":9223372036854775808})") << typeOf<Numbers>() << fails;
    QTest::newRow("property quint64") << QByteArray(R"({"ul":-1e308})") << typeOf<Numbers>() << fails;
    QTest::newRow("property float") << QByteArray(R"({"f":1e308})") << typeOf<Numbers>() << fails;
    QTest::newRow("property size") << QByteArray(R"({"size":{"width":1e10,"height":1}})") << typeOf<Numbers>()
                                   << fails;
}

void tst_HostileInput::numbers()
{
    QFETCH(QByteArray, json);
    QFETCH(int, type);
    QFETCH(QVariant, expected);

    // The rows hold bare numbers, while QJsonDocument parses only an array or object at the top
    // level, so the text is wrapped in brackets and taken out again. at(0) is undefined if the
    // text didn't parse, which the next check catches.
    const QJsonValue value = QJsonDocument::fromJson("[" + json + "]").array().at(0);
    QVERIFY(!value.isUndefined());

    // Each row runs under both sets of flags, because a number that doesn't fit has to be refused
    // even when validation is not strict.
    for (const auto flags : {QJsonSerializer::StandardValidation, QJsonSerializer::FullValidation2}) {
        QJsonSerializer serializer;
        serializer.setValidationFlags(flags);
        if (!expected.isValid()) {
            QVERIFY_THROWS_EXCEPTION(QJsonDeserializationException, serializer.deserialize(value, type));
            continue;
        }
        // Looks at the value and not at the target type, so each row with a fraction, "float 1.5"
        // among them, is compared in the standard round only.
        if (flags == QJsonSerializer::FullValidation2 && value.isDouble() && value.toDouble() != std::trunc(value.toDouble()))
            continue; // a fraction into an integer fails strict validation anyway
        const QVariant read = serializer.deserialize(value, type);
        // QVariant may convert between number types when it compares, so an int 4 could equal a
        // double 4. The type is therefore compared separately.
        QCOMPARE(read.metaType(), expected.metaType());
        QCOMPARE(read, expected);
    }
}

void tst_HostileInput::numbersInGeometry_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("expected");

    const QVariant fails;
    QTest::newRow("size width 1e10") << QByteArray(R"({"width":1e10,"height":1})") << typeOf<QSize>() << fails;
    QTest::newRow("size height -2147483649") << QByteArray(R"({"width":1,"height":-2147483649})") << typeOf<QSize>()
                                             << fails;
    // Both int limits in one value, to show that the edges themselves are accepted.
    QTest::newRow("size that fits") << QByteArray(R"({"width":2147483647,"height":-2147483648})") << typeOf<QSize>()
                                    << QVariant(QSize(2147483647, -2147483647 - 1));
    QTest::newRow("point x 3e9") << QByteArray(R"({"x":3000000000,"y":1})") << typeOf<QPoint>() << fails;
    // A fraction in a coordinate gives 0, unlike the direct int read in numbers(), where 3.5
    // rounds to 4. The read still succeeds and y keeps its 2.
    QTest::newRow("point x 1.5 reads as 0") << QByteArray(R"({"x":1.5,"y":2})") << typeOf<QPoint>()
                                            << QVariant(QPoint(0, 2));
    // QPointF stores doubles, so a value far beyond int is valid here.
    QTest::newRow("pointf 1e308") << QByteArray(R"({"x":1e308,"y":2})") << typeOf<QPointF>()
                                  << QVariant(QPointF(1e308, 2));
    // The bad number sits two levels down, in a point within the line, and still has to fail the
    // outer read.
    QTest::newRow("line p2 y 1e300") << QByteArray(R"({"p1":{"x":0,"y":0},"p2":{"x":0,"y":1e300}})")
                                     << typeOf<QLine>() << fails;
    QTest::newRow("rect corner -1e10")
        << QByteArray(R"({"topLeft":{"x":-1e10,"y":0},"bottomRight":{"x":0,"y":0}})") << typeOf<QRect>() << fails;
}

void tst_HostileInput::numbersInGeometry()
{
    QFETCH(QByteArray, json);
    QFETCH(int, type);
    QFETCH(QVariant, expected);

    QJsonSerializer serializer;
    // The rows are JSON objects already, so no array is wrapped around them as in numbers().
    const QJsonValue value(QJsonDocument::fromJson(json).object());
    if (!expected.isValid()) {
        QVERIFY_THROWS_EXCEPTION(QJsonDeserializationException, serializer.deserialize(value, type));
        return;
    }
    QCOMPARE(serializer.deserialize(value, type), expected);
}

void tst_HostileInput::numberMessage()
{
    QJsonSerializer serializer;
    // The number is printed in full, not rounded to a few digits, so the reader can see that it is
    // just one above the int maximum.
    QCOMPARE(messageOf([&] { serializer.deserializeFrom<Numbers>(R"({"i":2147483648})"); }),
             QByteArray("Failed to deserialize with error: Number 2147483648 is out of range for type int"));
    QCOMPARE(messageOf([&] { serializer.deserializeFrom<Numbers>(R"({"f":1e308})"); }),
             QByteArray("Failed to deserialize with error: Number 1e+308 is out of range for type float"));
    // The message names int, the type of the width that didn't fit, and not QSize or Numbers. The
    // 1e10 of the input appears as 10000000000.
    QCOMPARE(messageOf([&] { serializer.deserializeFrom<Numbers>(R"({"size":{"width":1e10,"height":1}})"); }),
             QByteArray("Failed to deserialize with error: Number 10000000000 is out of range for type int"));
}

void tst_HostileInput::nulInKey_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("isObject");

    QTest::newRow("QObject") << typeOf<Keyed *>() << true;
    QTest::newRow("gadget") << typeOf<KeyedGadget>() << false;
}

void tst_HostileInput::nulInKey()
{
    QFETCH(int, type);
    QFETCH(bool, isObject);

    // In a raw string the compiler leaves the escape alone, so the JSON parser turns it into a
    // real NUL. The key is then three characters: i, NUL, x. Handled as a C string it would end
    // after the i and match the property i.
    const QByteArray json(R"({"i\u0000x":5})");
    QJsonSerializer serializer;
    QObject parent;
    const QVariant read = serializer.deserializeFrom(json, type, &parent);
    if (isObject) {
        auto *keyed = read.value<Keyed *>();
        QVERIFY(keyed);
        // Had the key been cut at the NUL, i would now be 5. The read itself succeeds, because
        // extra keys are allowed until the flags change below.
        QCOMPARE(keyed->i, 0);
        // Not a dynamic property either: Qt would cut its name at the NUL.
        QVERIFY(keyed->dynamicPropertyNames().isEmpty());
    } else {
        QCOMPARE(read.value<KeyedGadget>().i, 0);
    }

    // The second read uses the same input but refuses unknown keys, which shows that the key is
    // seen as a different name and not as i.
    serializer.setValidationFlags(QJsonSerializer::NoExtraProperties);
    const QByteArray message = messageOf([&] { serializer.deserializeFrom(json, type, &parent); });
    // The message shows the NUL as the six characters of its escape, so the rest of the key and
    // the text after it stay readable.
    QCOMPARE(message, QByteArray("Failed to deserialize with error: Found extra property i\\u0000x but extra "
                                 "properties are not allowed"));
    if (isObject)
        QCOMPARE(parent.children().size(), 1);
}

// Starts the tests with a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(tst_HostileInput)

#include "tst_hostileinput.moc"
