// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

// Feeds arbitrary bytes to deserializeFrom: every input must end in a value or a
// QJsonSerializerException, with nothing leaked and nothing left under the parent.
//
// An input is three bytes that choose the read, then the JSON text:
//   byte 0: settings, one bit each: allowDefaultNull, keepObjectName, enumAsString,
//           validateBase64, useBcp47Locale, ignoreStoredAttribute, multiMapMode List
//   byte 1: bits 0-2 validationFlags, bits 3-4 polymorphing, bit 5 read with a parent
//   byte 2: the type to read, an index into readTypes() (modulo its size)

#include "fuzztypes.h"

#include <qjsonserializer.h>

#include <QtCore/qcoreapplication.h>

#include <cstdlib>

namespace {

struct Setup
{
    Setup()
    {
        static int argc = 1;
        static char name[] = "korvex_fuzz";
        static char *argv[] = {name, nullptr};
        app = new QCoreApplication(argc, argv);
        qSetMessagePattern(QStringLiteral("%{if-fatal}%{message}%{endif}")); // the warnings are expected

        QJsonSerializer::registerListConverters<FuzzLeaf>();
        QJsonSerializer::registerListConverters<FuzzNode *>();
        QJsonSerializer::registerListConverters<FuzzItem *>();
        QJsonSerializer::registerListConverters<FuzzPin *>();
        QJsonSerializer::registerListConverters<FuzzHolder>();
        QJsonSerializer::registerMapConverters<FuzzPin *>();
        QJsonSerializer::registerPointerConverters<FuzzNode>();
        QJsonSerializer::registerPointerConverters<FuzzDerived>();
        QJsonSerializer::registerPointerConverters<FuzzItem>();
        QJsonSerializer::registerOptionalConverters<int>();
        QJsonSerializer::registerOptionalConverters<FuzzPin *>();
        QJsonSerializer::registerVariantConverters<int, QString>();
        QJsonSerializer::registerPairConverters<int, QString>();
        QJsonSerializer::registerPairConverters<FuzzPin *, int>();
        QJsonSerializer::registerTupleConverters<int, QString, bool>();
        qRegisterMetaType<FuzzDerived *>();
        qRegisterMetaType<FuzzLeaf>();
        qRegisterMetaType<FuzzPin>();
        qRegisterMetaType<FuzzPin *>();
        qRegisterMetaType<FuzzHolder>();
    }

    QCoreApplication *app = nullptr;
    QJsonSerializer serializer;
};

const QList<int> &readTypes()
{
    static const QList<int> types{
        qMetaTypeId<FuzzNode *>(),
        qMetaTypeId<FuzzLeaf>(),
        qMetaTypeId<QList<FuzzLeaf>>(),
        qMetaTypeId<FuzzHolder>(),
        qMetaTypeId<QList<FuzzHolder>>(),
        qMetaTypeId<QList<FuzzNode *>>(),
        qMetaTypeId<QList<FuzzItem *>>(),
        qMetaTypeId<QSharedPointer<FuzzNode>>(),
        qMetaTypeId<QPointer<FuzzNode>>(),
        qMetaTypeId<FuzzPin *>(),
        qMetaTypeId<QList<FuzzPin *>>(),
        qMetaTypeId<QMap<QString, FuzzPin *>>(),
        qMetaTypeId<FuzzPin>(),
        QMetaType::UnknownType,
        qMetaTypeId<QList<int>>(),
        qMetaTypeId<std::variant<int, QString>>(),
    };
    return types;
}

// A successful read hands the caller everything without an owner: free it, as a caller would.
void freeItem(FuzzItem *item);
void freeNode(FuzzNode *node);

void freeItemContents(FuzzItem *item)
{
    if (!item)
        return;
    delete item->pin;
    item->pin = nullptr;
    freeItemContents(item->child); // a child of the item: deleted with it
}

void freeItem(FuzzItem *item)
{
    if (!item)
        return;
    freeItemContents(item);
    if (!item->parent())
        delete item;
}

void freeHolder(const FuzzHolder &holder)
{
    delete holder.pin;
    qDeleteAll(holder.pins);
    if (holder.maybePin)
        delete *holder.maybePin;
    qDeleteAll(holder.pinTable);
    delete holder.pinPair.first;
    freeItem(holder.item);
    freeItem(holder.trackedItem.data());
    for (FuzzItem *item : holder.items)
        freeItem(item);
}

// Frees what the node holds without owning it; its Qt children go with it.
void freeNodeContents(FuzzNode *node)
{
    if (!node)
        return;
    delete node->pin;
    node->pin = nullptr;
    freeHolder(node->holder);
    node->holder = FuzzHolder();
    freeNodeContents(node->child);
    for (FuzzNode *child : std::as_const(node->children))
        freeNodeContents(child);
    freeNodeContents(node->tracked.data());
    freeNodeContents(node->shared.data());
}

void freeNode(FuzzNode *node)
{
    if (!node)
        return;
    freeNodeContents(node);
    if (!node->parent())
        delete node;
}

void freeResult(int type, const QVariant &value)
{
    if (type == qMetaTypeId<FuzzNode *>()) {
        freeNode(value.value<FuzzNode *>());
    } else if (type == qMetaTypeId<FuzzHolder>()) {
        freeHolder(value.value<FuzzHolder>());
    } else if (type == qMetaTypeId<QList<FuzzHolder>>()) {
        for (const FuzzHolder &holder : value.value<QList<FuzzHolder>>())
            freeHolder(holder);
    } else if (type == qMetaTypeId<QList<FuzzNode *>>()) {
        for (FuzzNode *node : value.value<QList<FuzzNode *>>())
            freeNode(node);
    } else if (type == qMetaTypeId<QList<FuzzItem *>>()) {
        for (FuzzItem *item : value.value<QList<FuzzItem *>>())
            freeItem(item);
    } else if (type == qMetaTypeId<QSharedPointer<FuzzNode>>()) {
        freeNodeContents(value.value<QSharedPointer<FuzzNode>>().data());
    } else if (type == qMetaTypeId<QPointer<FuzzNode>>()) {
        freeNode(value.value<QPointer<FuzzNode>>().data());
    } else if (type == qMetaTypeId<FuzzPin *>()) {
        delete value.value<FuzzPin *>();
    } else if (type == qMetaTypeId<QList<FuzzPin *>>()) {
        qDeleteAll(value.value<QList<FuzzPin *>>());
    } else if (type == qMetaTypeId<QMap<QString, FuzzPin *>>()) {
        qDeleteAll(value.value<QMap<QString, FuzzPin *>>());
    }
}

void configure(QJsonSerializer &serializer, uchar settings, uchar read)
{
    serializer.setAllowDefaultNull(settings & 0x01);
    serializer.setKeepObjectName(settings & 0x02);
    serializer.setEnumAsString(settings & 0x04);
    serializer.setValidateBase64(settings & 0x08);
    serializer.setUseBcp47Locale(settings & 0x10);
    serializer.setIgnoreStoredAttribute(settings & 0x20);
    serializer.setMultiMapMode((settings & 0x40) ? QJsonSerializer::MultiMapMode::List : QJsonSerializer::MultiMapMode::Map);
    serializer.setValidationFlags(QJsonSerializer::ValidationFlags::fromInt(read & 0x07));
    const int polymorphing = (read >> 3) & 0x03;
    serializer.setPolymorphing(QJsonSerializer::Polymorphing(polymorphing == 3 ? 2 : polymorphing));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Setup setup;
    if (size < 3)
        return 0;
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char *>(data) + 3, qsizetype(size - 3));

    configure(setup.serializer, data[0], data[1]);
    const bool withParent = data[1] & 0x20;
    const int type = readTypes().at(data[2] % readTypes().size());

    QObject parent;
    QVariant value;
    try {
        value = setup.serializer.deserializeFrom(text, type, withParent ? &parent : nullptr);
    } catch (const QJsonSerializerException &) {
        // A failed read leaves nothing behind: leaks show up in LeakSanitizer, this here.
        if (!parent.children().isEmpty())
            std::abort();
        return 0;
    }
    try {
        setup.serializer.serialize(value);
    } catch (const QJsonSerializerException &) {
    }
    freeResult(type, value);
    return 0;
}
