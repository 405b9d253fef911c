// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef FUZZTYPES_H
#define FUZZTYPES_H

#include <qjsonchronodurationconverter.h>

#include <QtCore/qdatetime.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qjsonvalue.h>
#include <QtCore/qline.h>
#include <QtCore/qlocale.h>
#include <QtCore/qmap.h>
#include <QtCore/qobject.h>
#include <QtCore/qpointer.h>
#include <QtCore/qrect.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qsharedpointer.h>
#include <QtCore/qsize.h>
#include <QtCore/qversionnumber.h>

#include <optional>
#include <tuple>
#include <utility>
#include <variant>

// One value of every kind the built-in converters take.
class FuzzLeaf
{
    // A gadget has a static meta-object but is no QObject, so a leaf stays copyable and can sit by
    // value in QList<FuzzLeaf> or a QVariant.
    Q_GADGET
    Q_PROPERTY(int number MEMBER number)
    Q_PROPERTY(double ratio MEMBER ratio)
    Q_PROPERTY(bool flag MEMBER flag)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QDateTime when MEMBER when)
    Q_PROPERTY(QByteArray bytes MEMBER bytes)
    Q_PROPERTY(FuzzLeaf::Kind kind MEMBER kind)
    Q_PROPERTY(FuzzLeaf::Options options MEMBER options)
    Q_PROPERTY(QSize size MEMBER size)
    Q_PROPERTY(QPointF point MEMBER point)
    Q_PROPERTY(QLine line MEMBER line)
    Q_PROPERTY(QRect rect MEMBER rect)
    Q_PROPERTY(QVersionNumber version MEMBER version)
    Q_PROPERTY(QLocale locale MEMBER locale)
    Q_PROPERTY(QRegularExpression pattern MEMBER pattern)
    Q_PROPERTY(std::chrono::milliseconds duration MEMBER duration)
    Q_PROPERTY(QJsonValue json MEMBER json)
    Q_PROPERTY(QJsonObject jsonObject MEMBER jsonObject)
    Q_PROPERTY(QJsonArray jsonArray MEMBER jsonArray)
    Q_PROPERTY(std::optional<int> maybe MEMBER maybe)
    Q_PROPERTY(std::variant<int, QString> either MEMBER either)
    Q_PROPERTY(std::pair<int, QString> pair MEMBER pair)
    Q_PROPERTY(std::tuple<int, QString, bool> triple MEMBER triple)
    Q_PROPERTY(QList<int> numbers MEMBER numbers)
    Q_PROPERTY(QMap<QString, int> table MEMBER table)
    Q_PROPERTY(QMultiMap<QString, int> multi MEMBER multi)

public:
    // Values count up from 0 and exclude each other; Option uses single bits instead, so Fast |
    // Safe gives 3.
    enum Kind { Small, Large, Huge };
    Q_ENUM(Kind)
    enum Option { NoOption = 0x0, Fast = 0x1, Safe = 0x2 };
    // Has to come before Q_FLAG, which registers the Options type that this line creates.
    Q_DECLARE_FLAGS(Options, Option)
    Q_FLAG(Options)

    int number = 0;
    double ratio = 0;
    bool flag = false;
    QString text;
    QDateTime when;
    QByteArray bytes;
    Kind kind = Small;
    Options options;
    QSize size;
    QPointF point;
    QLine line;
    QRect rect;
    QVersionNumber version;
    QLocale locale;
    QRegularExpression pattern;
    // The explicit zero matters: a default-initialized duration holds an indeterminate count.
    std::chrono::milliseconds duration{0};
    QJsonValue json;
    QJsonObject jsonObject;
    QJsonArray jsonArray;
    // Starts empty, which is a different value from an optional holding 0.
    std::optional<int> maybe;
    // Starts as the int 0, because a variant default-constructs its first alternative.
    std::variant<int, QString> either;
    std::pair<int, QString> pair;
    std::tuple<int, QString, bool> triple;
    QList<int> numbers;
    QMap<QString, int> table;
    // Keeps several values under one key; configure() switches between the Map and List modes for
    // such maps.
    QMultiMap<QString, int> multi;

    friend bool operator==(const FuzzLeaf &a, const FuzzLeaf &b)
    {
        // Compares references member by member and stops at the first difference. A new member has
        // to be added to both lists at the same position. A NaN ratio makes a leaf unequal even to
        // its own copy.
        return std::tie(a.number, a.ratio, a.flag, a.text, a.when, a.bytes, a.kind, a.options, a.size, a.point, a.line, a.rect, a.version, a.locale, a.pattern, a.duration, a.json, a.jsonObject, a.jsonArray, a.maybe, a.either, a.pair, a.triple, a.numbers, a.table, a.multi)
            == std::tie(b.number, b.ratio, b.flag, b.text, b.when, b.bytes, b.kind, b.options, b.size, b.point, b.line, b.rect, b.version, b.locale, b.pattern, b.duration, b.json, b.jsonObject, b.jsonArray, b.maybe, b.either, b.pair, b.triple, b.numbers, b.table, b.multi);
    }
    friend bool operator!=(const FuzzLeaf &a, const FuzzLeaf &b) { return !(a == b); }
};

// Numbers at the edges of their types; read through a pointer wherever it appears.
class FuzzPin
{
    // Unlike FuzzLeaf this has no operator==, since the types holding a pin compare its address
    // and not its numbers.
    Q_GADGET
    Q_PROPERTY(int number MEMBER number)
    Q_PROPERTY(short small MEMBER small)
    Q_PROPERTY(uint unsignedNumber MEMBER unsignedNumber)
    Q_PROPERTY(qint64 big MEMBER big)
    Q_PROPERTY(quint64 unsignedBig MEMBER unsignedBig)
    Q_PROPERTY(float single MEMBER single)
    Q_PROPERTY(double real MEMBER real)
    Q_PROPERTY(QSize size MEMBER size)
    Q_PROPERTY(QRect rect MEMBER rect)
    Q_PROPERTY(std::chrono::seconds seconds MEMBER seconds)

public:
    int number = 0;
    // With a 16-bit short, 32767 still fits and 32768 does not.
    short small = 0;
    uint unsignedNumber = 0;
    qint64 big = 0;
    // Above 2^53 a double skips integers: 9007199254740993 has no exact double, though it fits
    // here.
    quint64 unsignedBig = 0;
    // A float has 24 significant bits, so 16777217 becomes 16777216.
    float single = 0;
    double real = 0;
    QSize size;
    QRect rect;
    std::chrono::seconds seconds{0};
};

// A QObject that a gadget holds: no parent reaches it there.
class FuzzItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int value MEMBER value)
    Q_PROPERTY(FuzzItem *child MEMBER child)
    Q_PROPERTY(FuzzPin *pin MEMBER pin)

public:
    // Q_INVOKABLE lets QMetaObject::newInstance() reach the constructor, so an item can be created
    // from its meta-object alone.
    Q_INVOKABLE explicit FuzzItem(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    int value = 0;
    // freeItemContents() descends into the child but leaves its deletion to the QObject parent, so
    // the child must be parented to this item.
    FuzzItem *child = nullptr;
    // A pin is no QObject and cannot have a parent; whoever frees the item has to delete it
    // separately.
    FuzzPin *pin = nullptr;
};

// Every pointer form that a read creates without an owner of its own.
class FuzzHolder
{
    // Copies are shallow: two copies of a holder name the same objects, so freeHolder() may run
    // for just one of them.
    Q_GADGET
    Q_PROPERTY(FuzzPin *pin MEMBER pin)
    Q_PROPERTY(QList<FuzzPin *> pins MEMBER pins)
    Q_PROPERTY(std::optional<FuzzPin *> maybePin MEMBER maybePin)
    Q_PROPERTY(QMap<QString, FuzzPin *> pinTable MEMBER pinTable)
    Q_PROPERTY(std::pair<FuzzPin *, int> pinPair MEMBER pinPair)
    Q_PROPERTY(FuzzItem *item MEMBER item)
    Q_PROPERTY(QPointer<FuzzItem> trackedItem MEMBER trackedItem)
    Q_PROPERTY(QList<FuzzItem *> items MEMBER items)
    Q_PROPERTY(QList<int> numbers MEMBER numbers)
    Q_PROPERTY(QVariant anything MEMBER anything)

public:
    FuzzPin *pin = nullptr;
    QList<FuzzPin *> pins;
    // Can be empty or hold a null pointer; freeHolder() tests for the first, and delete accepts
    // the second.
    std::optional<FuzzPin *> maybePin;
    QMap<QString, FuzzPin *> pinTable;
    std::pair<FuzzPin *, int> pinPair{nullptr, 0};
    FuzzItem *item = nullptr;
    // Becomes null when its object dies. If it names the same parentless object as item,
    // freeHolder() deletes that through item first and then finds null here.
    QPointer<FuzzItem> trackedItem;
    QList<FuzzItem *> items;
    QList<int> numbers;
    QVariant anything;

    friend bool operator==(const FuzzHolder &a, const FuzzHolder &b)
    {
        // Pointers compare by address, so holders with separately created but equal pins differ.
        return std::tie(a.pin, a.pins, a.maybePin, a.pinTable, a.pinPair, a.item, a.trackedItem, a.items, a.numbers, a.anything)
            == std::tie(b.pin, b.pins, b.maybePin, b.pinTable, b.pinPair, b.item, b.trackedItem, b.items, b.numbers, b.anything);
    }
    friend bool operator!=(const FuzzHolder &a, const FuzzHolder &b) { return !(a == b); }
};

// A tree node mixing the ownership forms: Qt children go with their parent, shared is
// reference-counted, and pin and the pointers in holder need freeing by hand.
class FuzzNode : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("polymorphic", "true")
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(FuzzPin *pin MEMBER pin)
    Q_PROPERTY(FuzzHolder holder MEMBER holder)
    Q_PROPERTY(FuzzLeaf leaf MEMBER leaf)
    Q_PROPERTY(QList<FuzzLeaf> leaves MEMBER leaves)
    Q_PROPERTY(FuzzNode *child MEMBER child)
    Q_PROPERTY(QList<FuzzNode *> children MEMBER children)
    Q_PROPERTY(QSharedPointer<FuzzNode> shared MEMBER shared)
    Q_PROPERTY(QPointer<FuzzNode> tracked MEMBER tracked)

public:
    // The parent decides who deletes the node: freeNode() does so only when parent() is null.
    Q_INVOKABLE explicit FuzzNode(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    QString name;
    FuzzPin *pin = nullptr;
    FuzzHolder holder;
    FuzzLeaf leaf;
    QList<FuzzLeaf> leaves;
    FuzzNode *child = nullptr;
    // As with child, freeNodeContents() empties these nodes without deleting them, counting on
    // their QObject parent for that.
    QList<FuzzNode *> children;
    // The last QSharedPointer deletes the node, so freeNodeContents() must only empty it.
    QSharedPointer<FuzzNode> shared;
    QPointer<FuzzNode> tracked;
};

// Can stand behind any FuzzNode pointer, and deleting it through one works because QObject's
// destructor is virtual. Class info look-ups include base classes, so the "polymorphic" entry
// applies here too.
class FuzzDerived : public FuzzNode
{
    Q_OBJECT
    Q_PROPERTY(int extra MEMBER extra)

public:
    // Needs its own Q_INVOKABLE, as a meta-object does not list the constructors of its base
    // class.
    Q_INVOKABLE explicit FuzzDerived(QObject *parent = nullptr)
        : FuzzNode(parent)
    {
    }

    int extra = 0;
};

#endif // FUZZTYPES_H
