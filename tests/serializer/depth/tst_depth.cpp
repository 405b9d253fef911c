// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include <qjsonexceptioncontext_p.h>
#include <qjsonserializer.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qthread.h>
#include <QtTest>

#include <functional>
#include <optional>
#include <variant>

// Checks that QJsonSerializer refuses to read or write values nested beyond
// KorvexPrivate::maxNestingDepth, and that values up to that depth fit on a small stack.
// shapeNamed() describes one way of nesting, nested() builds the JSON for a number of levels, and
// destroy() frees what a read returned. The container converters must be registered in
// initTestCase() before a test reads those types. Two tests hold the list of shape names, and each
// name needs a branch in shapeNamed().
class Node;
using NodeVariant = std::variant<int, Node *>;

// Reaches itself through every kind of container, so each shape can nest as deep as it likes.
class Node : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Node *child MEMBER child)
    Q_PROPERTY(QList<Node *> list MEMBER list)
    Q_PROPERTY(QMap<QString, Node *> map MEMBER map)
    Q_PROPERTY(std::optional<Node *> opt MEMBER opt)
    Q_PROPERTY(NodeVariant var MEMBER var)
    Q_PROPERTY(QVariant any MEMBER any)
    Q_PROPERTY(QList<NodeVariant> words MEMBER words)

public:
    Q_INVOKABLE explicit Node(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    // Node deletes none of the nodes it points to; they go with it only when QObject parents link
    // them.
    Node *child = nullptr;
    QList<Node *> list;
    QMap<QString, Node *> map;
    std::optional<Node *> opt;
    // Starts as the int 0, the first alternative, so even a fresh Node has a value to write here.
    NodeVariant var;
    QVariant any;
    QList<NodeVariant> words;
};

// Owns the chain behind next. Copying leaves next out, so a copy does not delete the original's
// successor.
class Link
{
    Q_GADGET
    Q_PROPERTY(Link *next MEMBER next)
    Q_PROPERTY(int value MEMBER value)

public:
    Link() = default;
    Link(const Link &other)
        : value(other.value)
    {
    }
    Link &operator=(const Link &other)
    {
        // next stays as it was: the target keeps the chain it owns and takes over only the number.
        value = other.value;
        return *this;
    }
    // Recursive through next: deleting the head of a chain of n links nests n destructor calls, so
    // depth costs stack here too.
    ~Link() { delete next; }

    Link *next = nullptr; // owned
    int value = 0;
};

Q_DECLARE_METATYPE(Link *)

namespace {

// Most counts are derived from this constant, but two tests use fixed depths: 1000 levels of text
// must lie beyond it, and 100 levels of child must lie within it.
constexpr int limit = KorvexPrivate::maxNestingDepth;

// One shape of nesting: how a level wraps the one inside it, in JSON and as a value.
struct Shape
{
    // How many trace frames one level opens. A list takes two, the property and the element, so
    // half as many levels reach the limit.
    int framesPerLevel;
    std::function<QJsonValue(const QJsonValue &)> wrapJson;
    QJsonValue leaf;
    int type;
};

// The names are compared literally, and an unlisted one runs into Q_UNREACHABLE(), which is
// undefined behaviour.
Shape shapeNamed(const QByteArray &name)
{
    const int node = qMetaTypeId<Node *>();
    const auto member = [](const char *key) {
        return [key](const QJsonValue &inner) { return QJsonObject{{QLatin1String(key), inner}}; };
    };
    if (name == "object chain")
        return {1, member("child"), QJsonObject(), node};
    if (name == "object list")
        return {2, [](const QJsonValue &inner) { return QJsonObject{{QLatin1String("list"), QJsonArray{inner}}}; },
                QJsonObject(), node};
    if (name == "object map")
        return {2, [](const QJsonValue &inner) {
                    return QJsonObject{{QLatin1String("map"), QJsonObject{{QLatin1String("k"), inner}}}};
                },
                QJsonObject(), node};
    // The JSON gains one object per level, yet two frames are counted: one for the property and
    // one for the value inside the optional.
    if (name == "object optional")
        return {2, member("opt"), QJsonObject(), node};
    if (name == "object variant")
        return {2, member("var"), QJsonObject(), node};
    if (name == "gadget chain")
        return {1, member("next"), QJsonObject(), qMetaTypeId<Link *>()};
    if (name == "untyped arrays")
        return {1, [](const QJsonValue &inner) { return QJsonArray{inner}; }, QJsonArray(), QMetaType::UnknownType};
    if (name == "untyped objects")
        return {1, member("a"), QJsonObject(), QMetaType::UnknownType};
    if (name == "variant list")
        return {1, [](const QJsonValue &inner) { return QJsonArray{inner}; }, QJsonArray(), QMetaType::QVariantList};
    if (name == "variant map")
        return {1, member("a"), QJsonObject(), QMetaType::QVariantMap};
    if (name == "untyped property")
        return {1, member("any"), QJsonObject(), node};
    Q_UNREACHABLE();
}

// \a levels nested levels around the leaf; the outermost value itself opens no frame.
QJsonValue nested(const Shape &shape, int levels)
{
    // Grows from the inside out: for the object chain, 0 levels give {} and 2 levels give
    // {"child":{"child":{}}}.
    QJsonValue json = shape.leaf;
    for (int i = 0; i < levels; ++i)
        json = shape.wrapJson(json);
    return json;
}

// Deletes just the outermost object and relies on ownership for those below it. Values of other
// types need nothing, since the QVariant holds them itself.
void destroy(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<Node *>())
        delete value.value<Node *>();
    else if (value.metaType() == QMetaType::fromType<Link *>())
        delete value.value<Link *>();
}

// Runs \a work on a thread with a stack of 1 MB, as on Windows' main thread.
void onSmallStack(const std::function<void()> &work)
{
    QThread *thread = QThread::create(work);
    // Must come before start(), because the size is applied when the thread is launched.
    thread->setStackSize(1024 * 1024);
    thread->start();
    // A timeout returns here and does not reach the delete; a QThread must not be deleted while it
    // still runs.
    QVERIFY(thread->wait(120000));
    delete thread;
}

} // namespace

class tst_Depth : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void limitPerShape_data();
    void limitPerShape();
    void deepestOfEveryShapeOnSmallStack();
    void textInputAtQtsLimit();
    void writeCycle();
    void variantRefusalsCostNoMoreWhenDeeper();
};

void tst_Depth::initTestCase()
{
    QJsonSerializer::registerPointerConverters<Node>();
    QJsonSerializer::registerListConverters<Node *>();
    QJsonSerializer::registerMapConverters<Node *>();
    QJsonSerializer::registerOptionalConverters<Node *>();
    QJsonSerializer::registerVariantConverters<int, Node *>();
    QJsonSerializer::registerListConverters<NodeVariant>();
    qRegisterMetaType<Link>();
    qRegisterMetaType<Link *>();
}

void tst_Depth::limitPerShape_data()
{
    QTest::addColumn<QByteArray>("shape");
    for (const char *name : {"object chain", "object list", "object map", "object optional", "object variant",
                             "gadget chain", "untyped arrays", "untyped objects", "variant list", "variant map",
                             "untyped property"}) {
        QTest::newRow(name) << QByteArray(name);
    }
}

void tst_Depth::limitPerShape()
{
    QFETCH(QByteArray, shape);
    const Shape s = shapeNamed(shape);
    // Rounds down. If the limit were 9, a shape with two frames per level would get 4 levels (8
    // frames), and a fifth would need 10.
    const int levels = limit / s.framesPerLevel;
    QJsonSerializer serializer;

    // The deepest value allowed reads, and writes back once its leaf's own members fit too.
    const QVariant read = serializer.deserialize(nested(s, levels), s.type);
    QVERIFY(read.isValid());
    destroy(read);
    // Two frames stay free for the leaf: a Node writes its var as well, one frame for the property
    // and one for the int inside it.
    const QVariant writable = serializer.deserialize(nested(s, (limit - 2) / s.framesPerLevel), s.type);
    QVERIFY(!serializer.serialize(writable).isUndefined());

    // One level more is refused in both directions, with the trace down to where it stopped.
    try {
        serializer.deserialize(nested(s, levels + 1), s.type);
        QFAIL("a value nested too deep was read");
    } catch (const QJsonDeserializationException &e) {
        QVERIFY2(e.message().contains("nested deeper than the limit of " + QByteArray::number(limit)), e.what());
        // Untyped values go to Qt whole, so their trace ends where they start.
        const bool untyped = s.type == QMetaType::UnknownType || s.type == QMetaType::QVariantList
                             || s.type == QMetaType::QVariantMap || shape == "untyped property";
        // For typed shapes the bound allows one level of slack, because a refusal may come partway
        // through a level that opens two frames.
        if (untyped)
            QVERIFY(e.propertyTrace().size() <= 1);
        else
            QVERIFY(e.propertyTrace().size() >= limit - s.framesPerLevel);
    }

    // Wrapping the deepest writable value one level more (through the same shape) goes beyond.
    QVariant deeper = writable;
    // Four levels are enough for the tightest case: with one frame per level the writable value
    // uses limit - 2, so four more make limit + 2.
    for (int i = 0; i < 4; ++i) {
        if (shape == "untyped property") {
            auto *root = deeper.value<Node *>();
            root->any = QVariantMap{{QStringLiteral("any"), root->any}};
        } else if (s.type == qMetaTypeId<Node *>()) {
            auto *outer = new Node;
            auto *inner = deeper.value<Node *>();
            if (shape == "object chain")
                outer->child = inner;
            else if (shape == "object list")
                outer->list = {inner};
            else if (shape == "object map")
                outer->map = {{QStringLiteral("k"), inner}};
            else if (shape == "object optional")
                outer->opt = inner;
            else
                outer->var = inner;
            // The containers do not own their nodes; without this parent, destroy() would free
            // only the outermost one.
            inner->setParent(outer);
            deeper = QVariant::fromValue(outer);
        } else if (s.type == qMetaTypeId<Link *>()) {
            auto *outer = new Link;
            outer->next = deeper.value<Link *>();
            deeper = QVariant::fromValue(outer);
        } else if (s.type == QMetaType::QVariantMap || (s.type == QMetaType::UnknownType && shape.contains("objects"))) {
            // Both untyped shapes have UnknownType, so the shape's name decides between a map here
            // and a list below.
            deeper = QVariantMap{{QStringLiteral("a"), deeper}};
        } else {
            deeper = QVariantList{deeper};
        }
    }
    try {
        serializer.serialize(deeper);
        QFAIL("a value nested too deep was written");
    } catch (const QJsonSerializationException &e) {
        QVERIFY2(e.message().contains("nested deeper than the limit"), e.what());
    }
    // Also frees what writable points to, since the wrapping took those objects over.
    destroy(deeper);
}

void tst_Depth::deepestOfEveryShapeOnSmallStack()
{
    QStringList failures;
    // Failures are collected as text, because QVERIFY inside the lambda would only leave the
    // lambda; the list is checked after the thread has ended.
    onSmallStack([&] {
        QJsonSerializer serializer;
        for (const char *name : {"object chain", "object list", "object map", "object optional", "object variant",
                                 "gadget chain", "untyped arrays", "untyped objects", "variant list", "variant map",
                                 "untyped property"}) {
            const Shape s = shapeNamed(name);
            try {
                const QVariant read = serializer.deserialize(nested(s, limit / s.framesPerLevel), s.type);
                destroy(read);
                const QVariant writable = serializer.deserialize(nested(s, (limit - 2) / s.framesPerLevel), s.type);
                serializer.serialize(writable);
                destroy(writable);
                // Refusals unwind from the deepest point as well.
                serializer.deserialize(nested(s, limit / s.framesPerLevel + 1), s.type);
                failures.append(QLatin1String(name));
            } catch (const QJsonSerializerException &e) {
                if (!e.message().contains("nested deeper"))
                    failures.append(QLatin1String(name) + QLatin1String(": ") + QString::fromUtf8(e.what()));
            }
        }
    });
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

void tst_Depth::textInputAtQtsLimit()
{
    // Qt's parser takes 1000 levels, far beyond the serializer's limit, which still holds.
    QByteArray text;
    // Opens 1000 objects around the innermost {}; the second loop closes the same number, so the
    // text stays well-formed JSON.
    for (int i = 0; i < 1000; ++i)
        text += "{\"child\":";
    text += "{}";
    for (int i = 0; i < 1000; ++i)
        text += '}';
    QJsonSerializer serializer;
    QVERIFY_THROWS_EXCEPTION(QJsonDeserializationException, serializer.deserializeFrom(text, qMetaTypeId<Node *>()));
    QVERIFY_THROWS_EXCEPTION(QJsonDeserializationException,
                             serializer.deserializeFrom(text, QMetaType::QVariantMap));
    QVERIFY_THROWS_EXCEPTION(QJsonDeserializationException,
                             serializer.deserializeFrom(text, QMetaType::UnknownType));
}

void tst_Depth::writeCycle()
{
    Node node;
    // Each step down finds the same node again, so nothing but the depth limit ends the write.
    node.child = &node;
    QJsonSerializer serializer;
    try {
        serializer.serialize(QVariant::fromValue(&node));
        QFAIL("a cycle was written");
    } catch (const QJsonSerializationException &e) {
        QVERIFY2(e.message().contains("nested deeper than the limit"), e.what());
        // One more than the limit, since the frame that went over it is part of the trace.
        QCOMPARE(e.propertyTrace().size(), limit + 1);
        QCOMPARE(e.propertyTrace().constLast().first, QByteArray("child"));
    }
}

void tst_Depth::variantRefusalsCostNoMoreWhenDeeper()
{
    // Each null is refused by the int alternative and then read as a null Node*: the refusals
    // are dropped, so what they cost must not grow with the frames around them.
    const auto textsPerRead = [](int depth) {
        QJsonArray words;
        for (int i = 0; i < 50; ++i)
            words.append(QJsonValue::Null);
        QJsonValue json = QJsonObject{{QLatin1String("words"), words}};
        for (int i = 0; i < depth; ++i)
            json = QJsonObject{{QLatin1String("child"), json}};
        QJsonSerializer serializer;
        auto &trace = KorvexPrivate::threadTrace();
        const quint64 before = trace.textsBuilt;
        std::unique_ptr<Node> root(serializer.deserialize(json, qMetaTypeId<Node *>()).value<Node *>());
        const quint64 built = trace.textsBuilt - before;
        Node *node = root.get();
        while (node && node->child)
            node = node->child;
        // The deepest node must have kept its 50 words; otherwise the largest quint64 is returned,
        // which the checks below do not accept as a count.
        return node && node->words.size() == 50 ? built : ~quint64(0);
    };
    const quint64 shallow = textsPerRead(1);
    // Rules out a counter that does not move, where 0 == 0 would satisfy the comparison below.
    QVERIFY(shallow > 0);
    QVERIFY(shallow != ~quint64(0));
    // 99 more frames around the same 50 nulls may not add a single text.
    QCOMPARE(textsPerRead(100), shallow);
}

QTEST_GUILESS_MAIN(tst_Depth)
#include "tst_depth.moc"
