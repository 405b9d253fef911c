// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

// The Korvex example of the README: a gadget, a list of gadgets and a shared QObject,
// written to JSON and read back, and a failure with its property trace.

#include <qjsonserializer.h>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdebug.h>

class Item
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(int count MEMBER count)

public:
    QString name;
    int count = 0;

    // A QObject's MEMBER property compares before it assigns.
    friend bool operator==(const Item &a, const Item &b) { return a.name == b.name && a.count == b.count; }
};

class Basket : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString owner MEMBER owner)
    Q_PROPERTY(QList<Item> items MEMBER items)

public:
    Q_INVOKABLE explicit Basket(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    QString owner;
    QList<Item> items;
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // registers the conversions of Qt's own container types
    QJsonSerializer::registerListConverters<Item>();
    QJsonSerializer::registerPointerConverters<Basket>();

    QJsonSerializer serializer;

    // A gadget and back.
    const QByteArray json = serializer.serializeTo(Item{QStringLiteral("pear"), 3});
    qInfo().noquote() << json; // {"count":3,"name":"pear"}
    const Item item = serializer.deserializeFrom<Item>(json);
    qInfo() << item.name << item.count;

    // A shared QObject holding a list of gadgets.
    auto basket = QSharedPointer<Basket>::create();
    basket->owner = QStringLiteral("Ada");
    basket->items = {item, Item{QStringLiteral("fig"), 12}};
    const QByteArray text = serializer.serializeTo(QVariant::fromValue(basket));
    qInfo().noquote() << text;
    const auto copy = serializer.deserializeFrom<QSharedPointer<Basket>>(text);
    qInfo() << copy->owner << copy->items.size();

    // A failure names the path at which it happened.
    serializer.setValidationFlags(QJsonSerializer::StrictBasicTypes);
    try {
        serializer.deserializeFrom<QSharedPointer<Basket>>(R"({"owner":"Ada","items":[{"name":"fig","count":"12"}]})");
    } catch (const QJsonDeserializationException &e) {
        qInfo().noquote() << e.what();
    }
    return 0;
}

#include "main.moc"
