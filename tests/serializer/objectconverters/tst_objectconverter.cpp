// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include <qjsonobjectconverter.h>
#include <qjsonserializer.h>

#include <korvextestsupport.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qpointer.h>
#include <QtTest>

#include <functional>

// Sends QObject trees through QJsonSerializer and back as plain, shared and tracking pointers, and
// checks class selection through "@class", validation, ownership and error texts. The classes
// declared first differ in what they expose to the meta-object system and in what initTestCase
// registers for them, and several tests depend on such a gap. Reads are mostly given a stack
// QObject as parent: it deletes the results of a successful read, and after a failed one its empty
// child list shows that nothing stayed behind. Child adds an instance counter for objects that
// have no parent.
class Point
{
    Q_GADGET
    Q_PROPERTY(int x MEMBER x)
    Q_PROPERTY(int y MEMBER y)
public:
    int x = 0;
    int y = 0;

    friend bool operator==(const Point &a, const Point &b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(const Point &a, const Point &b) { return !(a == b); }
};

// Counts live instances, so a test sees whether a failed read destroyed what it made.
class Child : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int value MEMBER value)
public:
    // Reading creates objects through the meta-object, which needs this constructor to be
    // invokable; noConstructor shows the error without it. A QObject cannot be copied, so counting
    // here and in the destructor covers each instance.
    Q_INVOKABLE explicit Child(QObject *parent = nullptr) : QObject(parent) { ++alive; }
    ~Child() override { --alive; }

    static int alive;
    int value = 0;
};
int Child::alive = 0;

// Carries no polymorphic class info, so a Base * is written with Base's properties alone unless
// the object has a dynamic marker or polymorphism is forced.
class Base : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER name)
public:
    Q_INVOKABLE explicit Base(QObject *parent = nullptr) : QObject(parent) {}
    QString name;
};

// Adds extra, which makes the difference visible: it appears in the JSON only if the object is
// written as its run-time class.
class Derived : public Base
{
    Q_OBJECT
    Q_PROPERTY(int extra MEMBER extra)
public:
    Q_INVOKABLE explicit Derived(QObject *parent = nullptr) : Base(parent) {}
    int extra = 0;
};

// Registered like the others but not derived from Base, so a read of Base * that names it in
// "@class" must find the class and still refuse it.
class Unrelated : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit Unrelated(QObject *parent = nullptr) : QObject(parent) {}
};

// The class info turns on polymorphic writing for this class and, because class info is inherited,
// for Square too. A Shape * that points to a Square is therefore written with "@class" and with
// side.
class Shape : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("polymorphic", "true")
    Q_PROPERTY(int sides MEMBER sides)
public:
    Q_INVOKABLE explicit Shape(QObject *parent = nullptr) : QObject(parent) {}
    int sides = 0;
};

class Square : public Shape
{
    Q_OBJECT
    Q_PROPERTY(double side MEMBER side)
public:
    Q_INVOKABLE explicit Square(QObject *parent = nullptr) : Shape(parent) {}
    double side = 0.0;
};

// The marker value is compared exactly: "True" is not "true", so it is ignored with a warning and
// the object is written as if it had no class info.
class BadMarker : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("polymorphic", "True")
    Q_PROPERTY(int v MEMBER v)
public:
    Q_INVOKABLE explicit BadMarker(QObject *parent = nullptr) : QObject(parent) {}
    int v = 0;
};

// Has two stored properties and one that is not, plus the objectName each QObject inherits. That
// name is neither written nor required by default, which the expected lists of missing properties
// rely on.
class Simple : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int a MEMBER a)
    Q_PROPERTY(int b MEMBER b)
    Q_PROPERTY(int c MEMBER c STORED false)
public:
    Q_INVOKABLE explicit Simple(QObject *parent = nullptr) : QObject(parent) {}
    int a = 0;
    int b = 0;
    int c = 0;
};

class NoConstructor : public QObject
{
    Q_OBJECT
public:
    // Without Q_INVOKABLE the meta-object does not know this constructor, so the class can be
    // found but not created.
    explicit NoConstructor(QObject *parent = nullptr) : QObject(parent) {}
};

// Pointer type registered, conversions of its smart pointers not.
class Loose : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit Loose(QObject *parent = nullptr) : QObject(parent) {}
};

// Conversions of its smart pointers registered, its pointer type not.
class Hidden : public QObject
{
    Q_OBJECT
public:
    // Nothing here may use Hidden * as a meta type, for example through qMetaTypeId or
    // QVariant::fromValue: that would register the name "Hidden*", which noMetaObject requires to
    // be unknown.
    explicit Hidden(QObject *parent = nullptr) : QObject(parent) {}
};

// Has one property for each kind of value the converter meets: basic types, an enum, a gadget, the
// three pointer kinds, and base-class pointers with and without polymorphic class info.
class Tree : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int number MEMBER number)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(double real MEMBER real)
    Q_PROPERTY(bool flag MEMBER flag)
    Q_PROPERTY(Tree::Mode mode MEMBER mode)
    Q_PROPERTY(QDateTime stamp MEMBER stamp)
    Q_PROPERTY(QStringList tags MEMBER tags)
    Q_PROPERTY(Point point MEMBER point)
    Q_PROPERTY(Child *child MEMBER child)
    Q_PROPERTY(QSharedPointer<Child> shared MEMBER shared)
    Q_PROPERTY(QPointer<Child> tracked MEMBER tracked)
    Q_PROPERTY(Base *base MEMBER base)
    Q_PROPERTY(Shape *shape MEMBER shape)
    Q_PROPERTY(int hidden MEMBER hidden STORED false)

public:
    // Written as its number, so On appears as 1 in treeJson.
    enum Mode { Off, On };
    Q_ENUM(Mode)

    Q_INVOKABLE explicit Tree(QObject *parent = nullptr) : QObject(parent) {}

    int number = 0;
    QString text;
    double real = 0.0;
    bool flag = false;
    Mode mode = Off;
    QDateTime stamp;
    QStringList tags;
    Point point;
    // The raw pointers child, base and shape do not own their objects; those live as long as their
    // QObject parent, which is the tree itself in roundTrip.
    Child *child = nullptr;
    // Owns its object alone. The object must have no parent, or two owners would delete it.
    QSharedPointer<Child> shared;
    // Only watches its object and becomes null when that is destroyed, so the object needs a
    // parent to keep and free it.
    QPointer<Child> tracked;
    Base *base = nullptr;
    Shape *shape = nullptr;
    int hidden = 0;
};

namespace {

using KorvexTest::messageOf;

// The template argument sets the declared type the serializer sees: variantOf<Base>(&derived)
// holds a Base * although the object is a Derived. The polymorphic tests depend on that
// difference.
template <typename T>
QVariant variantOf(T *object)
{
    return QVariant::fromValue(object);
}

// Expected output of the tree built in roundTrip. Three things set there are missing on purpose:
// objectName, hidden, and the extra of the object behind base.
QJsonObject treeJson()
{
    return QJsonObject{
        {QStringLiteral("number"), 7},
        {QStringLiteral("text"), QStringLiteral("grüße")},
        {QStringLiteral("real"), 2.5},
        {QStringLiteral("flag"), true},
        {QStringLiteral("mode"), 1},
        {QStringLiteral("stamp"), QStringLiteral("2024-01-02T03:04:05.000Z")},
        {QStringLiteral("tags"), QJsonArray{QStringLiteral("x"), QStringLiteral("y")}},
        {QStringLiteral("point"), QJsonObject{{QStringLiteral("x"), 1}, {QStringLiteral("y"), 2}}},
        {QStringLiteral("child"), QJsonObject{{QStringLiteral("value"), 1}}},
        {QStringLiteral("shared"), QJsonObject{{QStringLiteral("value"), 2}}},
        {QStringLiteral("tracked"), QJsonObject{{QStringLiteral("value"), 3}}},
        // Declared as Base: without a marker only Base's properties are written.
        {QStringLiteral("base"), QJsonObject{{QStringLiteral("name"), QStringLiteral("b")}}},
        // Shape asks for "@class" by its class info.
        {QStringLiteral("shape"), QJsonObject{{QStringLiteral("@class"), QStringLiteral("Square")},
                                              {QStringLiteral("sides"), 4},
                                              {QStringLiteral("side"), 1.5}}},
    };
}

} // namespace

class tst_ObjectConverter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void canConvert_data();
    void canConvert();
    void roundTrip();
    void objectName();
    void validation_data();
    void validation();
    void extraKeysBecomeDynamicProperties();
    void writePolymorphic_data();
    void writePolymorphic();
    void invalidClassInfo();
    void readPolymorphic_data();
    void readPolymorphic();
    void pointerKinds();
    void nullPointers();
    void failedReadLeavesNothing_data();
    void failedReadLeavesNothing();
    void unregisteredPointerLeavesNoChild_data();
    void unregisteredPointerLeavesNoChild();
    void noMetaObject_data();
    void noMetaObject();
    void missingConversion();
    void noConstructor();
    void registerTwice();
};

void tst_ObjectConverter::initTestCase()
{
    // Registers the pointer type under its name, so that a "@class" value can be resolved, and the
    // conversions between the smart pointers of the class and those of QObject, which the
    // converter works with.
    QJsonSerializer::registerPointerConverters<Child>();
    QJsonSerializer::registerPointerConverters<Base>();
    QJsonSerializer::registerPointerConverters<Derived>();
    QJsonSerializer::registerPointerConverters<Unrelated>();
    QJsonSerializer::registerPointerConverters<Shape>();
    QJsonSerializer::registerPointerConverters<Square>();
    QJsonSerializer::registerPointerConverters<Simple>();
    // Just the pointer type: reading can find and create a Loose, but turning its smart pointers
    // from or into the QObject form fails, as missingConversion and
    // unregisteredPointerLeavesNoChild expect.
    qRegisterMetaType<Loose *>();
    qRegisterMetaType<NoConstructor *>();

    // Added by hand and in the direction towards QObject alone, so a Hidden can be reached for
    // writing while its pointer type stays unregistered.
    QMetaType::registerConverter<QSharedPointer<Hidden>, QSharedPointer<QObject>>(
        [](const QSharedPointer<Hidden> &pointer) { return pointer.staticCast<QObject>(); });
    QMetaType::registerConverter<QPointer<Hidden>, QPointer<QObject>>(
        [](const QPointer<Hidden> &pointer) { return QPointer<QObject>(pointer.data()); });
}

void tst_ObjectConverter::canConvert_data()
{
    QTest::addColumn<int>("typeId");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("QObject*") << int(QMetaType::QObjectStar) << true;
    QTest::newRow("Child*") << qMetaTypeId<Child *>() << true;
    QTest::newRow("QSharedPointer<Child>") << qMetaTypeId<QSharedPointer<Child>>() << true;
    QTest::newRow("QPointer<Child>") << qMetaTypeId<QPointer<Child>>() << true;
    // A weak pointer is not one of the accepted pointer kinds, even though it refers to the same
    // class as the rows above.
    QTest::newRow("QWeakPointer<Child>") << qMetaTypeId<QWeakPointer<Child>>() << false;
    QTest::newRow("gadget") << qMetaTypeId<Point>() << false;
    QTest::newRow("int") << int(QMetaType::Int) << false;
    QTest::newRow("unknown") << int(QMetaType::UnknownType) << false;
}

void tst_ObjectConverter::canConvert()
{
    QFETCH(int, typeId);
    QFETCH(bool, accepted);
    QJsonObjectConverter converter;
    QCOMPARE(converter.canConvert(typeId), accepted);
    // Null is in the list because null pointers are written as JSON null and have to be readable
    // again.
    QCOMPARE(converter.jsonTypes(), (QList<QJsonValue::Type>{QJsonValue::Object, QJsonValue::Null}));
}

void tst_ObjectConverter::roundTrip()
{
    QJsonSerializer serializer;
    Tree tree;
    // Set to prove that it is dropped: the JSON must not contain it, and the object read back must
    // have an empty name.
    tree.setObjectName(QStringLiteral("root"));
    tree.number = 7;
    tree.text = QStringLiteral("grüße");
    tree.real = 2.5;
    tree.flag = true;
    tree.mode = Tree::On;
    tree.stamp = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
    tree.tags = QStringList{QStringLiteral("x"), QStringLiteral("y")};
    tree.point = Point{1, 2};
    // Given the tree as parent because the property is a raw pointer: the tree deletes the child
    // when it leaves its scope.
    tree.child = new Child(&tree);
    tree.child->value = 1;
    // No parent here, since the shared pointer already owns the object.
    tree.shared.reset(new Child);
    tree.shared->value = 2;
    tree.tracked = new Child(&tree);
    tree.tracked->value = 3;
    // Stored through a Base * without any marker, so name is written and the 5 in extra is lost.
    auto derived = new Derived(&tree);
    derived->name = QStringLiteral("b");
    derived->extra = 5;
    tree.base = derived;
    // Also stored through a base pointer, but Shape's class info asks for the run-time class, so
    // side and "@class" are written.
    auto square = new Square(&tree);
    square->sides = 4;
    square->side = 1.5;
    tree.shape = square;
    tree.hidden = 9;

    const QJsonValue json = serializer.serialize(variantOf(&tree));
    QCOMPARE(json, QJsonValue(treeJson()));

    // Becomes the parent of the tree that is read and deletes it at the end of the test, together
    // with the nested objects parented to it.
    QObject owner;
    const auto back = serializer.deserialize<Tree *>(json, &owner);
    QVERIFY(back);
    QCOMPARE(back->parent(), &owner);
    QCOMPARE(back->objectName(), QString());
    QCOMPARE(back->number, 7);
    QCOMPARE(back->text, tree.text);
    QCOMPARE(back->real, 2.5);
    QCOMPARE(back->flag, true);
    QCOMPARE(back->mode, Tree::On);
    QCOMPARE(back->stamp, tree.stamp);
    QCOMPARE(back->tags, tree.tags);
    QCOMPARE(back->point, tree.point);
    QCOMPARE(back->hidden, 0);

    QVERIFY(back->child);
    QCOMPARE(back->child->value, 1);
    // Nested objects behind raw and tracking pointers become children of the object that holds
    // them. The shared one below has no parent, because its pointer owns it.
    QCOMPARE(back->child->parent(), back);
    QVERIFY(back->shared);
    QCOMPARE(back->shared->value, 2);
    QCOMPARE(back->shared->parent(), nullptr);
    QVERIFY(back->tracked);
    QCOMPARE(back->tracked->value, 3);
    QCOMPARE(back->tracked->parent(), back);

    QVERIFY(back->base);
    // Compares the exact class: a qobject_cast to Base would accept a Derived as well and hide a
    // wrong choice.
    QCOMPARE(back->base->metaObject(), &Base::staticMetaObject);
    QCOMPARE(back->base->name, QStringLiteral("b"));
    QVERIFY(back->shape);
    QCOMPARE(back->shape->metaObject(), &Square::staticMetaObject);
    QCOMPARE(back->shape->sides, 4);
    // The cast is valid because the meta-object check above ends the test for any class other than
    // Square.
    QCOMPARE(static_cast<Square *>(back->shape)->side, 1.5);
}

void tst_ObjectConverter::objectName()
{
    QJsonSerializer serializer;
    // Demands all stored properties, which brings out whether objectName counts as one of them.
    serializer.setValidationFlags(QJsonSerializer::AllProperties);
    Simple simple;
    simple.setObjectName(QStringLiteral("named"));

    QVERIFY(!serializer.serialize(variantOf(&simple)).toObject().contains(QStringLiteral("objectName")));
    // Not required, but still read.
    std::unique_ptr<Simple> read(serializer.deserializeFrom<Simple *>(R"({"objectName":"given","a":1,"b":2})"));
    QCOMPARE(read->objectName(), QStringLiteral("given"));
    read.reset(serializer.deserializeFrom<Simple *>(R"({"a":1,"b":2})"));
    // The input has no objectName and the read succeeds all the same, so the name stays empty.
    QCOMPARE(read->objectName(), QString());

    // The option works both ways: objectName is now written, and under AllProperties it becomes a
    // required key.
    serializer.setKeepObjectName(true);
    QCOMPARE(serializer.serialize(variantOf(&simple)).toObject().value(QStringLiteral("objectName")),
             QJsonValue(QStringLiteral("named")));
    // The expected result is an exception; the delete is there for the case that the read
    // succeeds, as the object has no parent to free it.
    QCOMPARE(messageOf([&] { delete serializer.deserializeFrom<Simple *>(R"({"a":1,"b":2})"); }),
             QByteArray("Failed to deserialize with error: Not all properties for Simple are present in the json "
                        "object Missing properties: objectName"));
}

// An empty error column means that the read must succeed, and validation then expects a to be 1,
// so such rows have to contain "a":1.
void tst_ObjectConverter::validation_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("ignoreStored");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("error");

    const QByteArray ok;
    const int none = QJsonSerializer::StandardValidation;
    const int noExtra = QJsonSerializer::NoExtraProperties;
    const int all = QJsonSerializer::AllProperties;
    const int full = QJsonSerializer::FullValidation;

    QTest::newRow("standard: extra and missing keys") << none << false << QByteArray(R"({"a":1,"zz":3})") << ok;
    // The keys of a QJsonObject are sorted, so alpha is reported although zeta comes first in the
    // text.
    QTest::newRow("no extra: first extra in key order")
        << noExtra << false << QByteArray(R"({"zeta":1,"a":1,"alpha":2})")
        << QByteArray("Found extra property alpha but extra properties are not allowed");
    QTest::newRow("no extra: missing is fine") << noExtra << false << QByteArray(R"({"a":1})") << ok;
    QTest::newRow("all: stored ones suffice") << all << false << QByteArray(R"({"a":1,"b":2})") << ok;
    // c is there but is not a stored property, so it replaces nothing. objectName is absent as
    // well and yet not listed.
    QTest::newRow("all: two missing")
        << all << false << QByteArray(R"({"c":1})")
        << QByteArray("Not all properties for Simple are present in the json object Missing properties: a, b");
    QTest::newRow("all: ignoring stored requires every property")
        << all << true << QByteArray(R"({"a":1,"b":2})")
        << QByteArray("Not all properties for Simple are present in the json object Missing properties: c");
    // "A" is an extra key and leaves a missing at the same time; the expected message is the one
    // about the extra key.
    QTest::newRow("keys are case-sensitive: extra")
        << full << false << QByteArray(R"({"A":1,"b":2})")
        << QByteArray("Found extra property A but extra properties are not allowed");
    QTest::newRow("keys are case-sensitive: missing")
        << all << false << QByteArray(R"({"A":1,"b":2})")
        << QByteArray("Not all properties for Simple are present in the json object Missing properties: a");
    // c is known to the class, so giving it is no extra even though it would not be written by
    // default.
    QTest::newRow("full: complete") << full << false << QByteArray(R"({"a":1,"b":2,"c":3})") << ok;
}

void tst_ObjectConverter::validation()
{
    QFETCH(int, flags);
    QFETCH(bool, ignoreStored);
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, error);

    QJsonSerializer serializer;
    serializer.setValidationFlags(QJsonSerializer::ValidationFlags::fromInt(flags));
    serializer.setIgnoreStoredAttribute(ignoreStored);
    // Takes over the object of a successful read; after a refused one it must have no children.
    QObject owner;
    if (error.isEmpty()) {
        const auto simple = serializer.deserializeFrom<Simple *>(json, &owner);
        QVERIFY(simple);
        QCOMPARE(simple->a, 1);
    } else {
        QCOMPARE(messageOf([&] { serializer.deserializeFrom<Simple *>(json, &owner); }),
                 "Failed to deserialize with error: " + error);
        QVERIFY(owner.children().isEmpty());
    }
}

// Standard validation accepts unknown keys, and a QObject can keep them: each becomes a dynamic
// property, with a JSON array as a variant list and a JSON object as a variant map. property()
// returns an invalid variant for a name that does not exist, so a dropped key would fail these
// checks.
void tst_ObjectConverter::extraKeysBecomeDynamicProperties()
{
    QJsonSerializer serializer;
    std::unique_ptr<Simple> simple(
        serializer.deserializeFrom<Simple *>(R"({"a":1,"note":"n","list":[1,"x"],"inner":{"k":true}})"));
    QCOMPARE(simple->a, 1);
    QCOMPARE(simple->property("note"), QVariant(QStringLiteral("n")));
    QCOMPARE(simple->property("list").toList().size(), 2);
    QCOMPARE(simple->property("inner").toMap().value(QStringLiteral("k")), QVariant(true));
}

// The declared type is the base class in each row. An empty marker column means that the object
// gets no dynamic property, so the class info and the mode decide. In Enabled mode the dynamic
// marker wins over class info; Disabled ignores the class info and Forced ignores a marker of
// false.
void tst_ObjectConverter::writePolymorphic_data()
{
    QTest::addColumn<int>("polymorphing");
    QTest::addColumn<QString>("objectClass");
    QTest::addColumn<QVariant>("marker");
    QTest::addColumn<QJsonObject>("expected");

    const QString d = QStringLiteral("Derived");
    const QString s = QStringLiteral("Square");
    const QJsonObject baseOnly{{QStringLiteral("name"), QStringLiteral("n")}};
    const QJsonObject derivedFull{{QStringLiteral("@class"), d}, {QStringLiteral("name"), QStringLiteral("n")},
                                  {QStringLiteral("extra"), 2}};
    const QJsonObject shapeOnly{{QStringLiteral("sides"), 4}};
    const QJsonObject squareFull{{QStringLiteral("@class"), s}, {QStringLiteral("sides"), 4}, {QStringLiteral("side"), 1.5}};

    QTest::newRow("disabled, class info") << int(QJsonSerializer::Disabled) << s << QVariant() << shapeOnly;
    QTest::newRow("enabled, class info") << int(QJsonSerializer::Enabled) << s << QVariant() << squareFull;
    // Square inherits "polymorphic" from Shape, but the marker on the single object says false, so
    // just the sides of Shape are written.
    QTest::newRow("enabled, dynamic false overrides class info")
        << int(QJsonSerializer::Enabled) << s << QVariant(false) << shapeOnly;
    QTest::newRow("enabled, no marker writes the declared class") << int(QJsonSerializer::Enabled) << d << QVariant() << baseOnly;
    QTest::newRow("enabled, dynamic true") << int(QJsonSerializer::Enabled) << d << QVariant(true) << derivedFull;
    QTest::newRow("forced") << int(QJsonSerializer::Forced) << d << QVariant() << derivedFull;
    // Forced leaves the object no say: despite the false, the result equals that of the row
    // without a marker.
    QTest::newRow("forced, dynamic false") << int(QJsonSerializer::Forced) << d << QVariant(false) << derivedFull;
}

void tst_ObjectConverter::writePolymorphic()
{
    QFETCH(int, polymorphing);
    QFETCH(QString, objectClass);
    QFETCH(QVariant, marker);
    QFETCH(QJsonObject, expected);

    QJsonSerializer serializer;
    serializer.setPolymorphing(QJsonSerializer::Polymorphing(polymorphing));
    Derived derived;
    derived.name = QStringLiteral("n");
    derived.extra = 2;
    Square square;
    square.sides = 4;
    square.side = 1.5;

    QVariant value;
    QObject *object = nullptr;
    if (objectClass == QStringLiteral("Derived")) {
        object = &derived;
        // The explicit template argument matters: with a Derived * in the variant the declared
        // class would already be Derived, and the rows could not tell the modes apart.
        value = variantOf<Base>(&derived);
    } else {
        object = &square;
        value = variantOf<Shape>(&square);
    }
    // Sets the marker on this one object. The expected JSON has no such key, so the marker itself
    // must not be written as a property.
    if (marker.isValid())
        object->setProperty("__korvex_polymorphic", marker);
    QCOMPARE(serializer.serialize(value), QJsonValue(expected));
}

void tst_ObjectConverter::invalidClassInfo()
{
    QJsonSerializer serializer;
    BadMarker object;
    object.v = 3;
    // Has to come before the call that warns. Qt Test also fails the test if the announced warning
    // never appears.
    QTest::ignoreMessage(QtWarningMsg, "Invalid value for polymorphic classinfo on object type BadMarker ignored");
    QCOMPARE(serializer.serialize(variantOf(&object)), QJsonValue(QJsonObject{{QStringLiteral("v"), 3}}));
}

// The property type is Base * in each row. An error row leaves the created class empty, and an
// accepted row leaves the error empty and names the run-time class to expect; accepted inputs also
// need "name":"n", which readPolymorphic checks.
void tst_ObjectConverter::readPolymorphic_data()
{
    QTest::addColumn<int>("polymorphing");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("createdClass");
    QTest::addColumn<QByteArray>("error");

    const int enabled = QJsonSerializer::Enabled;
    const int none = QJsonSerializer::StandardValidation;
    const int full = QJsonSerializer::FullValidation;
    const QByteArray ok;

    QTest::newRow("enabled, derived class")
        << enabled << none << QByteArray(R"({"@class":"Derived","name":"n","extra":2})") << QByteArray("Derived") << ok;
    QTest::newRow("enabled, declared class")
        << enabled << none << QByteArray(R"({"@class":"Base","name":"n"})") << QByteArray("Base") << ok;
    QTest::newRow("enabled, no class") << enabled << none << QByteArray(R"({"name":"n"})") << QByteArray("Base") << ok;
    // No class here has a property called "@class", yet full validation must not report it,
    // because choosing the class has already used the key.
    QTest::newRow("enabled, full validation skips the used key")
        << enabled << full << QByteArray(R"({"@class":"Derived","name":"n","extra":2})") << QByteArray("Derived") << ok;
    // Inheritance is checked in one direction: QObject is a base of Base, and a plain QObject
    // cannot stand in for a Base.
    QTest::newRow("enabled, base class")
        << enabled << none << QByteArray(R"({"@class":"QObject","name":"n"})") << QByteArray()
        << QByteArray("Requested class from \"@class\" field, QObject*, does not inhert the property type Base*");
    QTest::newRow("enabled, unrelated class")
        << enabled << none << QByteArray(R"({"@class":"Unrelated"})") << QByteArray()
        << QByteArray("Requested class from \"@class\" field, Unrelated*, does not inhert the property type Base*");
    // The name is looked up as a pointer type, with "*" appended, which is why the message shows
    // Nowhere* and not Nowhere.
    QTest::newRow("enabled, unknown class")
        << enabled << none << QByteArray(R"({"@class":"Nowhere"})") << QByteArray()
        << QByteArray("Unable to find class requested from json \"@class\" property: Nowhere*");
    // The number 5 gives an empty string when read as text, so the type searched for is a lone
    // "*".
    QTest::newRow("enabled, class not a string")
        << enabled << none << QByteArray(R"({"@class":5})") << QByteArray()
        << QByteArray("Unable to find class requested from json \"@class\" property: *");
    QTest::newRow("forced, derived class")
        << int(QJsonSerializer::Forced) << none << QByteArray(R"({"@class":"Derived","name":"n","extra":2})")
        << QByteArray("Derived") << ok;
    QTest::newRow("forced, no class")
        << int(QJsonSerializer::Forced) << none << QByteArray(R"({"name":"n"})") << QByteArray()
        << QByteArray("Json does not contain the \"@class\" field, but forced polymorphism requires it");
    // With polymorphism off the key has no special meaning: a Base is made, and "@class" ends up
    // as a dynamic property like other unknown keys.
    QTest::newRow("disabled, class is a plain key")
        << int(QJsonSerializer::Disabled) << none << QByteArray(R"({"@class":"Derived","name":"n"})")
        << QByteArray("Base") << ok;
    // The same input under full validation fails, because the key now counts as an ordinary extra
    // one.
    QTest::newRow("disabled, class is an extra key")
        << int(QJsonSerializer::Disabled) << full << QByteArray(R"({"@class":"Derived","name":"n"})") << QByteArray()
        << QByteArray("Found extra property @class but extra properties are not allowed");
}

void tst_ObjectConverter::readPolymorphic()
{
    QFETCH(int, polymorphing);
    QFETCH(int, flags);
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, createdClass);
    QFETCH(QByteArray, error);

    QJsonSerializer serializer;
    serializer.setPolymorphing(QJsonSerializer::Polymorphing(polymorphing));
    serializer.setValidationFlags(QJsonSerializer::ValidationFlags::fromInt(flags));
    QObject owner;
    if (!error.isEmpty()) {
        QCOMPARE(messageOf([&] { serializer.deserializeFrom<Base *>(json, &owner); }),
                 "Failed to deserialize with error: " + error);
        QVERIFY(owner.children().isEmpty());
        // Error rows end here; what follows relies on an object having been created.
        return;
    }

    const auto base = serializer.deserializeFrom<Base *>(json, &owner);
    QVERIFY(base);
    // metaObject() is virtual, so this gives the class that was really created and not the
    // declared Base.
    QCOMPARE(QByteArray(base->metaObject()->className()), createdClass);
    QCOMPARE(base->name, QStringLiteral("n"));
    if (auto derived = qobject_cast<Derived *>(base))
        QCOMPARE(derived->extra, 2);
    // Among the accepted rows, only the Disabled one keeps "@class" on the object. In the other
    // modes the key is consumed and must leave no dynamic property.
    if (polymorphing == QJsonSerializer::Disabled)
        QCOMPARE(base->property("@class"), QVariant(QStringLiteral("Derived")));
    else
        QVERIFY(!base->property("@class").isValid());
}

void tst_ObjectConverter::pointerKinds()
{
    QJsonSerializer serializer;
    const QJsonObject json{{QStringLiteral("value"), 4}};
    QObject owner;

    const auto plain = serializer.deserialize<Child *>(json, &owner);
    QVERIFY(plain);
    QCOMPARE(plain->value, 4);
    QCOMPARE(plain->parent(), &owner);

    const auto tracked = serializer.deserialize<QPointer<Child>>(json, &owner);
    QVERIFY(tracked);
    QCOMPARE(tracked->value, 4);
    QCOMPARE(tracked->parent(), &owner);

    // A shared result is taken away from the parent: the pointer alone owns it.
    const auto shared = serializer.deserialize<QSharedPointer<Child>>(json, &owner);
    QVERIFY(shared);
    QCOMPARE(shared->value, 4);
    QCOMPARE(shared->parent(), nullptr);
    // Three objects were read with this parent, but the shared one was detached, so plain and
    // tracked remain.
    QCOMPARE(owner.children().size(), 2);

    // The kind of pointer leaves no trace in the JSON: all three forms give the object they were
    // read from.
    QCOMPARE(serializer.serialize(shared), QJsonValue(json));
    QCOMPARE(serializer.serialize(tracked), QJsonValue(json));
    QCOMPARE(serializer.serialize(plain), QJsonValue(json));
}

void tst_ObjectConverter::nullPointers()
{
    QJsonSerializer serializer;
    // The cast keeps the type Child *, so a typed null pointer reaches the serializer. An empty
    // shared or tracking pointer must give the same JSON null.
    QCOMPARE(serializer.serialize(static_cast<Child *>(nullptr)), QJsonValue(QJsonValue::Null));
    QCOMPARE(serializer.serialize(QSharedPointer<Child>()), QJsonValue(QJsonValue::Null));
    QCOMPARE(serializer.serialize(QPointer<Child>()), QJsonValue(QJsonValue::Null));

    // Qt does not turn a null QObject* into a Child*; the read must still give a null Child*.
    const QVariant plain = serializer.deserialize(QJsonValue::Null, qMetaTypeId<Child *>());
    // The type is checked before the value, because value<Child *>() also gives nullptr for a
    // variant of some other type.
    QCOMPARE(plain.metaType(), QMetaType::fromType<Child *>());
    QCOMPARE(plain.value<Child *>(), nullptr);
    const QVariant shared = serializer.deserialize(QJsonValue::Null, qMetaTypeId<QSharedPointer<Child>>());
    QCOMPARE(shared.metaType(), QMetaType::fromType<QSharedPointer<Child>>());
    QVERIFY(!shared.value<QSharedPointer<Child>>());
    const QVariant tracked = serializer.deserialize(QJsonValue::Null, qMetaTypeId<QPointer<Child>>());
    QCOMPARE(tracked.metaType(), QMetaType::fromType<QPointer<Child>>());
    QVERIFY(!tracked.value<QPointer<Child>>());

    // The same for properties.
    std::unique_ptr<Tree> tree(serializer.deserializeFrom<Tree *>(R"({"child":null,"shared":null,"tracked":null,"base":null})"));
    QVERIFY(tree);
    QCOMPARE(tree->child, nullptr);
    QVERIFY(!tree->shared);
    QVERIFY(!tree->tracked);
    QCOMPARE(tree->base, nullptr);
}

// The rows fail at different points: on a surplus key, inside the nested Child, on missing keys,
// and on another property of the tree. QJsonObject sorts its keys, so child stands before zzz and
// number whatever the text says.
void tst_ObjectConverter::failedReadLeavesNothing_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("extra key after a child")
        << int(QJsonSerializer::NoExtraProperties) << QByteArray(R"({"child":{"value":1},"zzz":1})");
    QTest::newRow("child fails")
        << int(QJsonSerializer::StrictBasicTypes) << QByteArray(R"({"tracked":{"value":2},"child":{"value":"one"}})");
    QTest::newRow("missing properties")
        << int(QJsonSerializer::AllProperties) << QByteArray(R"({"child":{"value":1},"tracked":{"value":2}})");
    QTest::newRow("later property fails")
        << int(QJsonSerializer::StrictBasicTypes) << QByteArray(R"({"child":{"value":1},"number":"seven"})");
}

void tst_ObjectConverter::failedReadLeavesNothing()
{
    QFETCH(int, flags);
    QFETCH(QByteArray, json);

    QJsonSerializer serializer;
    serializer.setValidationFlags(QJsonSerializer::ValidationFlags::fromInt(flags));
    QObject owner;
    const int before = Child::alive;
    QVERIFY(messageOf([&] { serializer.deserializeFrom<Tree *>(json, &owner); }) != "no exception");
    // Shows that no object was left with the given parent. The counter below also catches a Child
    // that was made but has no parent, which this list could not show.
    QVERIFY(owner.children().isEmpty());
    QCOMPARE(Child::alive, before);
}

// The second column is the QObject form the converter produces first; the error names it as the
// type that could not be turned into the requested pointer.
void tst_ObjectConverter::unregisteredPointerLeavesNoChild_data()
{
    QTest::addColumn<int>("typeId");
    QTest::addColumn<QByteArray>("generic");

    QTest::newRow("shared") << qMetaTypeId<QSharedPointer<Loose>>() << QByteArray("QSharedPointer<QObject>");
    QTest::newRow("tracking") << qMetaTypeId<QPointer<Loose>>() << QByteArray("QPointer<QObject>");
}

void tst_ObjectConverter::unregisteredPointerLeavesNoChild()
{
    QFETCH(int, typeId);
    QFETCH(QByteArray, generic);

    QJsonSerializer serializer;
    QObject owner;
    // Loose * is registered, so the class itself is found; what fails is the step from the QObject
    // smart pointer to the one for Loose, with the object already made.
    QCOMPARE(messageOf([&] { serializer.deserialize(QJsonObject{}, typeId, &owner); }),
             "Failed to deserialize with error: Failed to convert deserialized variant of type " + generic
                 + " to property type " + QMetaType(typeId).name()
                 + ". Make shure to register converters with the QJsonSerializer::register* methods");
    QVERIFY(owner.children().isEmpty());
}

void tst_ObjectConverter::noMetaObject_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("typeName");

    QTest::newRow("shared") << QVariant::fromValue(QSharedPointer<Hidden>::create()) << QByteArray("QSharedPointer<Hidden>");
    // Left empty because a tracking pointer needs a living target; the test fills it in with an
    // object from its own scope.
    QTest::newRow("tracking") << QVariant() << QByteArray("QPointer<Hidden>");
}

void tst_ObjectConverter::noMetaObject()
{
    QFETCH(QVariant, value);
    QFETCH(QByteArray, typeName);

    // Precondition: with "Hidden*" registered, the declared class could be found by name and the
    // errors below would not occur.
    QVERIFY(!QMetaType::fromName("Hidden*").isValid());
    Hidden tracked;
    if (!value.isValid())
        value = QVariant::fromValue(QPointer<Hidden>(&tracked));

    QJsonSerializer serializer;
    // With polymorphism off, writing depends on the declared type alone, and that leads to no
    // meta-object.
    serializer.setPolymorphing(QJsonSerializer::Disabled);
    QCOMPARE(messageOf([&] { serializer.serialize(value); }),
             "Failed to serialize with error: Unable to get metaobject for type " + typeName);
    // Reading has no object to ask for its class, so it too depends on the declared type and fails
    // in the same way.
    QCOMPARE(messageOf([&] { serializer.deserialize(QJsonObject{}, value.userType()); }),
             "Failed to deserialize with error: Unable to get metaobject for type " + typeName);

    // Written with its run-time class, the object needs no declared meta-object.
    serializer.setPolymorphing(QJsonSerializer::Forced);
    // The live object supplies its own meta-object and the name Hidden. The class has no
    // properties of its own, so "@class" is the only key.
    QCOMPARE(serializer.serialize(value), QJsonValue(QJsonObject{{QStringLiteral("@class"), QStringLiteral("Hidden")}}));
}

void tst_ObjectConverter::missingConversion()
{
    QJsonSerializer serializer;
    // The error names the QObject form, not the one for Loose, since that is the type the
    // converter tried to obtain.
    QCOMPARE(messageOf([&] { serializer.serialize(QSharedPointer<Loose>::create()); }),
             QByteArray("Failed to serialize with error: unable to get QObject pointer from type QSharedPointer<QObject>. "
                        "Make shure to register pointer converters via QJsonSerializer::registerPointerConverters"));
    Loose loose;
    QCOMPARE(messageOf([&] { serializer.serialize(QPointer<Loose>(&loose)); }),
             QByteArray("Failed to serialize with error: unable to get QObject pointer from type QPointer<QObject>. "
                        "Make shure to register pointer converters via QJsonSerializer::registerPointerConverters"));
}

void tst_ObjectConverter::noConstructor()
{
    QJsonSerializer serializer;
    QObject owner;
    // The pointer type is registered, so the lookup succeeds and the failure comes from creating
    // the object. The message tells the user which constructor to declare.
    QCOMPARE(messageOf([&] { serializer.deserialize(QJsonObject{}, qMetaTypeId<NoConstructor *>(), &owner); }),
             QByteArray("Failed to deserialize with error: Failed to construct object of type NoConstructor "
                        "(Does the constructor \"Q_INVOKABLE class(QObject*);\" exist?)"));
}

void tst_ObjectConverter::registerTwice()
{
    // From here on any warning fails the test. Qt warns when a conversion between the same two
    // types is registered a second time, so repeated calls have to notice the earlier
    // registration.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QJsonSerializer::registerPointerConverters<Child>();
    QJsonSerializer::registerPointerConverters<Child>();
    // For QObject itself, source and target of the conversions are the same type, which must not
    // cause a warning either.
    QJsonSerializer::registerPointerConverters<QObject>();

    QVariant shared = QVariant::fromValue(QSharedPointer<Child>::create());
    // Goes to the QObject form and back, so both directions are used, and the final check makes
    // sure that the object survived.
    QVERIFY(shared.convert(QMetaType::fromType<QSharedPointer<QObject>>()));
    QVERIFY(shared.convert(QMetaType::fromType<QSharedPointer<Child>>()));
    QVERIFY(shared.value<QSharedPointer<Child>>());
    // A shared object of another class does not pass for a Child.
    QVariant other = QVariant::fromValue(QSharedPointer<QObject>::create());
    // The conversion reports success because it is registered, but the object is no Child, so the
    // result is a null pointer. Callers have to test the pointer and not just the return value.
    QVERIFY(other.convert(QMetaType::fromType<QSharedPointer<Child>>()));
    QVERIFY(!other.value<QSharedPointer<Child>>());
}

QTEST_GUILESS_MAIN(tst_ObjectConverter)
#include "tst_objectconverter.moc"
