// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

// Feeds arbitrary bytes to deserializeFrom: every input must end in a value or a
// QJsonSerializerException, with nothing leaked.

#include "fuzztypes.h"

#include <qjsonserializer.h>

#include <QtCore/qcoreapplication.h>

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
        QJsonSerializer::registerPointerConverters<FuzzNode>();
        QJsonSerializer::registerPointerConverters<FuzzDerived>();
        QJsonSerializer::registerOptionalConverters<int>();
        QJsonSerializer::registerVariantConverters<int, QString>();
        QJsonSerializer::registerPairConverters<int, QString>();
        QJsonSerializer::registerTupleConverters<int, QString, bool>();
        qRegisterMetaType<FuzzDerived *>();
        qRegisterMetaType<FuzzLeaf>();

        strict.setValidationFlags(QJsonSerializer::FullValidation2);
        strict.setPolymorphing(QJsonSerializer::Forced);
        strict.setEnumAsString(true);
        lax.setAllowDefaultNull(true);
        lax.setValidateBase64(false);
        lax.setMultiMapMode(QJsonSerializer::MultiMapMode::List);
    }

    QCoreApplication *app = nullptr;
    QJsonSerializer strict;
    QJsonSerializer lax;
};

void readAs(const QJsonSerializer &serializer, const QByteArray &bytes, int type)
{
    QObject parent;
    try {
        const QVariant value = serializer.deserializeFrom(bytes, type, &parent);
        // What was read must also write back.
        serializer.serialize(value);
    } catch (const QJsonSerializerException &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Setup setup;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QJsonSerializer *serializer : {&setup.strict, &setup.lax}) {
        readAs(*serializer, bytes, qMetaTypeId<FuzzNode *>());
        readAs(*serializer, bytes, qMetaTypeId<FuzzLeaf>());
        readAs(*serializer, bytes, qMetaTypeId<QList<FuzzLeaf>>());
    }
    return 0;
}
