// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qlibrary.h>
#include <QtCore/qurl.h>
#include <QtTest>

// This program does not link Korvex: it loads the library by path, so that unloading it
// really takes it out of the process.
class tst_RegistrationUnload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void loadRegisters();
    void unloadWithdraws();

private:
    static bool registered(QMetaType from, QMetaType to)
    {
        return QMetaType::hasRegisteredConverterFunction(from, to);
    }
    static bool libraryMapped();

    QLibrary library{QStringLiteral(KORVEX_LIBRARY_FILE)};
    const QMetaType variantList = QMetaType::fromType<QVariantList>();
    const QMetaType variantMap = QMetaType::fromType<QVariantMap>();
    QMetaType intList;
    QMetaType doubleList;
    QMetaType doubleStack;
    QMetaType urlMap;
};

bool tst_RegistrationUnload::libraryMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray path = QFileInfo(QStringLiteral(KORVEX_LIBRARY_FILE)).canonicalFilePath().toUtf8();
    return maps.readAll().contains(path);
}

void tst_RegistrationUnload::initTestCase()
{
    // Registered here first, so that these names keep referring to this program's own types
    // once the library, which registers them too, is gone.
    intList = QMetaType::fromType<QList<int>>();
    doubleList = QMetaType::fromType<QList<double>>();
    doubleStack = QMetaType::fromType<QStack<double>>();
    urlMap = QMetaType::fromType<QMap<QString, QUrl>>();
    for (const QMetaType &type : {intList, doubleList, doubleStack, urlMap})
        QVERIFY(type.id() != QMetaType::UnknownType);

    const auto applicationConversion = [](const QVariantList &) { return QList<double>{42.0}; };
    const bool accepted = QMetaType::registerConverter<QVariantList, QList<double>>(applicationConversion);
    QVERIFY(accepted);

    QVERIFY(!libraryMapped());
    QVERIFY(!registered(intList, variantList));
}

void tst_RegistrationUnload::loadRegisters()
{
    // A core application object exists, so the library registers while it loads.
    QTest::ignoreMessage(QtWarningMsg, "Type conversion already registered from type QVariantList to type QList<double>");
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    QVERIFY(libraryMapped());

    QVERIFY(registered(intList, variantList));
    QVERIFY(registered(variantList, intList));
    QVERIFY(registered(urlMap, variantMap));
    QVERIFY(registered(variantMap, urlMap));
    QVERIFY(registered(doubleList, variantList));
    QVERIFY(!registered(doubleStack, variantList));

    QVariant value = QVariantList{1, 2};
    QVERIFY(value.convert(intList));
    QCOMPARE(value.value<QList<int>>(), (QList<int>{1, 2}));
}

void tst_RegistrationUnload::unloadWithdraws()
{
    QVERIFY(library.unload());
    QVERIFY(!libraryMapped());

    QVERIFY(!registered(intList, variantList));
    QVERIFY(!registered(variantList, intList));
    QVERIFY(!registered(urlMap, variantMap));
    QVERIFY(!registered(variantMap, urlMap));
    QVERIFY(!registered(doubleList, variantList));

    // Refused to the library, so never the library's to withdraw.
    QVERIFY(registered(variantList, doubleList));
    QVariant value = QVariantList{1.0};
    QVERIFY(value.convert(doubleList));
    QCOMPARE(value.value<QList<double>>(), QList<double>{42.0});
}

QTEST_GUILESS_MAIN(tst_RegistrationUnload)
#include "tst_registrationunload.moc"
