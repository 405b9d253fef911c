// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include <korvexregistertypes.h>
#include <qjsonserializer.h>

#include <korvextestsupport.h>

#include <QtCore/qdatetime.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qline.h>
#include <QtCore/qlocale.h>
#include <QtCore/qpoint.h>
#include <QtCore/qrect.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qsize.h>
#include <QtCore/qurl.h>
#include <QtCore/quuid.h>
#include <QtCore/qversionnumber.h>
#include <QtTest>

#include <memory>

// An application's element type, for the public templates.
struct Tag
{
    QString name;
    // The set conversions and the comparisons of stored values depend on this equality, and qHash
    // below must agree with it: equal names have to give equal hashes.
    bool operator==(const Tag &other) const { return name == other.name; }
};
size_t qHash(const Tag &tag, size_t seed = 0)
{
    return qHash(tag.name, seed);
}

namespace {

// What main() saw around the construction of the second core application object.
QStringList messagesDuringSecondStart;
// main() removes the QQueue<QUuid> to QVariantList conversion after the first start. True here
// would mean that constructing the second application object had put it back.
bool queueReregisteredBySecondStart = false;
QStringList messagesDuringExplicitCall;
bool queueReregisteredByExplicitCall = false;

// A message handler is a plain function and carries no state, so the buffer is global. It is
// cleared before each capture, since otherwise messages of an earlier phase would be counted
// again.
QStringList capturedMessages;
// Stores the text only and forwards nothing, so while this handler is installed no message reaches
// the console.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedMessages.append(message);
}

// A result that no input in these tests would produce by a real conversion, so getting 42.0 back
// shows that the application's converter ran and not the library's.
const QList<double> applicationDoubles{42.0};
const QVariantMap applicationByteArrayMap{{QStringLiteral("from"), QStringLiteral("application")}};

// The container kinds of an element type that are registered, found by the containers' names
// (instantiating 264 container types here would cost minutes of compile time); "kind?" marks
// a kind with one direction only.
QStringList registeredKinds(const QByteArray &element, bool withSet = true)
{
    QStringList kinds;
    // Asks for registered converter functions rather than for convertibility, so conversions that
    // QVariant has built in do not count. A name that the meta-type system does not know gives an
    // invalid type, and that kind is left out of the result without a message.
    const auto check = [&kinds](const char *kind, const QByteArray &containerName, int genericType) {
        const QMetaType container = QMetaType::fromName(containerName);
        const QMetaType generic(genericType);
        const bool to = container.isValid() && QMetaType::hasRegisteredConverterFunction(container, generic);
        const bool from = container.isValid() && QMetaType::hasRegisteredConverterFunction(generic, container);
        if (to && from)
            kinds.append(QLatin1String(kind));
        else if (to || from)
            kinds.append(QLatin1String(kind) + u'?');
    };
    // The order of these calls is the order of the result. It has to match allKinds, because the
    // rows compare whole lists and cut them with mid().
    check("list", "QList<" + element + ">", QMetaType::QVariantList);
    check("stack", "QStack<" + element + ">", QMetaType::QVariantList);
    check("queue", "QQueue<" + element + ">", QMetaType::QVariantList);
    // Without withSet the set is not looked up at all, so such a row says nothing about whether a
    // set conversion exists.
    if (withSet)
        check("set", "QSet<" + element + ">", QMetaType::QVariantList);
    check("multimap", "QMultiMap<QString," + element + ">", QMetaType::QVariantMap);
    check("map", "QMap<QString," + element + ">", QMetaType::QVariantMap);
    check("multihash", "QMultiHash<QString," + element + ">", QMetaType::QVariantMap);
    check("hash", "QHash<QString," + element + ">", QMetaType::QVariantMap);
    return kinds;
}

// Sequences come first, then maps. mid(1) therefore leaves out the list, and mid(3) leaves out
// list, stack and queue and starts at the set.
const QStringList allKinds{QStringLiteral("list"), QStringLiteral("stack"), QStringLiteral("queue"),
                           QStringLiteral("set"), QStringLiteral("multimap"), QStringLiteral("map"),
                           QStringLiteral("multihash"), QStringLiteral("hash")};

// The registered conversions never refuse; a refusal shows as a warning, which fails the test.
template <typename T>
T converted(const QVariant &value)
{
    // convert() changes the variant in place, so it works on a copy and the caller's value stays
    // usable for later comparisons.
    QVariant copy = value;
    // False means that the conversion as a whole was refused. An element that cannot be converted
    // does not lead here: the converter warns, puts in a default value and still reports success.
    if (!copy.convert(QMetaType::fromType<T>()))
        qWarning("conversion to %s refused", QMetaType::fromType<T>().name());
    return copy.value<T>();
}

} // namespace

// The slot registeredKinds() hides the free function of the same name inside the class, which is
// why the calls are written with a leading "::". Converter registrations are process-wide, so the
// tests see what main() set up and what earlier tests added.
class tst_Registrations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void registeredKinds_data();
    void registeredKinds();
    void applicationConversionsStay();
    void laterCallsRegisterNothing();
    void elementTypesKnownByName();

    void emptyContainers();
    void failedSequenceElement();
    void stackAndQueueOrder();
    void setCollapses();
    void multiMapKeepsLastVisited();
    void failedMapValue_data();
    void failedMapValue();
    void publicTemplates();
};

void tst_Registrations::init()
{
    // Qt Test drops this setting after each test function, so it is set again before every one.
    // Messages announced with ignoreMessage() are taken out first and do not fail the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_Registrations::registeredKinds_data()
{
    // The lookups run while the table is being built, not in the test function, so "kinds" already
    // holds the finished result. The registrations made in main() have to be in place by then.
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("bool") << ::registeredKinds("bool") << allKinds;
    QTest::newRow("int") << ::registeredKinds("int") << allKinds;
    QTest::newRow("uint") << ::registeredKinds("uint") << allKinds;
    QTest::newRow("qlonglong") << ::registeredKinds("qlonglong") << allKinds;
    QTest::newRow("qulonglong") << ::registeredKinds("qulonglong") << allKinds;
    // The application registered QVariantList to QList<double> first: the chain stops there.
    QTest::newRow("double") << ::registeredKinds("double") << QStringList{QStringLiteral("list")};
    QTest::newRow("long") << ::registeredKinds("long") << allKinds;
    QTest::newRow("short") << ::registeredKinds("short") << allKinds;
    QTest::newRow("char") << ::registeredKinds("char") << allKinds;
    QTest::newRow("signed char") << ::registeredKinds("signed char") << allKinds;
    QTest::newRow("ulong") << ::registeredKinds("ulong") << allKinds;
    QTest::newRow("ushort") << ::registeredKinds("ushort") << allKinds;
    QTest::newRow("uchar") << ::registeredKinds("uchar") << allKinds;
    QTest::newRow("float") << ::registeredKinds("float") << allKinds;
    QTest::newRow("QObject*") << ::registeredKinds("QObject*") << allKinds;
    QTest::newRow("QChar") << ::registeredKinds("QChar") << allKinds;
    // QList<QString> is QStringList, which QVariant converts to and from QVariantList on its own.
    // No registered function is found for it, so the expected kinds begin with the stack.
    QTest::newRow("QString") << ::registeredKinds("QString") << allKinds.mid(1);
    QTest::newRow("QDate") << ::registeredKinds("QDate") << allKinds;
    QTest::newRow("QTime") << ::registeredKinds("QTime") << allKinds;
    QTest::newRow("QDateTime") << ::registeredKinds("QDateTime") << allKinds;
    QTest::newRow("QUrl") << ::registeredKinds("QUrl") << allKinds;
    // main() took QQueue<QUuid> to QVariantList away again to watch for re-registration.
    QTest::newRow("QUuid") << ::registeredKinds("QUuid")
                           << QStringList{QStringLiteral("list"), QStringLiteral("stack"), QStringLiteral("queue?"),
                                          QStringLiteral("set"), QStringLiteral("multimap"), QStringLiteral("map"),
                                          QStringLiteral("multihash"), QStringLiteral("hash")};
    QTest::newRow("QJsonValue") << ::registeredKinds("QJsonValue") << allKinds;
    QTest::newRow("QJsonObject") << ::registeredKinds("QJsonObject") << allKinds;
    QTest::newRow("QJsonArray") << ::registeredKinds("QJsonArray") << allKinds;
    QTest::newRow("QVersionNumber") << ::registeredKinds("QVersionNumber") << allKinds;
    QTest::newRow("QLocale") << ::registeredKinds("QLocale") << allKinds;
    QTest::newRow("QRegularExpression") << ::registeredKinds("QRegularExpression") << allKinds;
    const QStringList sequences{QStringLiteral("list"), QStringLiteral("stack"), QStringLiteral("queue")};
    // The map kinds are still looked up here, so an unexpected map conversion would appear in the
    // result and fail the row.
    QTest::newRow("QSize") << ::registeredKinds("QSize", false) << sequences;
    QTest::newRow("QPoint") << ::registeredKinds("QPoint", false) << sequences;
    QTest::newRow("QLine") << ::registeredKinds("QLine", false) << sequences;
    QTest::newRow("QRect") << ::registeredKinds("QRect", false) << sequences;
    // The application's QMultiHash<QString,QByteArray> to QVariantMap took that one direction.
    QTest::newRow("QByteArray") << ::registeredKinds("QByteArray") << allKinds.mid(3);
    // Shows that the lookup does not report kinds by accident: with nothing registered for the
    // element type, the result is empty.
    QTest::newRow("unlisted element type") << ::registeredKinds("QPointF", false) << QStringList();
}

void tst_Registrations::registeredKinds()
{
    QFETCH(QStringList, kinds);
    QFETCH(QStringList, expected);
    // Compares order and question marks too, so a kind that lost one direction fails just as a
    // missing kind does.
    QCOMPARE(kinds, expected);
}

void tst_Registrations::applicationConversionsStay()
{
    // Two elements go in and the single 42.0 comes out, so the library has not replaced the
    // application's converter.
    QCOMPARE(converted<QList<double>>(QVariantList{1.0, 2.0}), applicationDoubles);
    // The direction that the application left alone converts through the library.
    QCOMPARE(converted<QVariantList>(QVariant::fromValue(QList<double>{1.5})), QVariantList{1.5});

    QMultiHash<QString, QByteArray> hash;
    hash.insert(QStringLiteral("k"), "v");
    QCOMPARE(converted<QVariantMap>(QVariant::fromValue(hash)), applicationByteArrayMap);
    const QVariantMap generic{{QStringLiteral("k"), QByteArray("v")}};
    using ByteArrayMultiHash = QMultiHash<QString, QByteArray>;
    // The alias keeps the comma of the template arguments out of the macro call. The application
    // claimed only the opposite direction, so the real content, "k" to "v", is expected here and
    // not the fixed map.
    QCOMPARE(converted<ByteArrayMultiHash>(generic), hash);
}

void tst_Registrations::laterCallsRegisterNothing()
{
    // Both checks are needed. Registering an existing conversion again makes Qt warn, which would
    // show in the messages; registering the removed queue conversion would succeed silently and
    // show only in the flag.
    QCOMPARE(messagesDuringSecondStart, QStringList());
    QVERIFY(!queueReregisteredBySecondStart);
    QCOMPARE(messagesDuringExplicitCall, QStringList());
    QVERIFY(!queueReregisteredByExplicitCall);
}

void tst_Registrations::elementTypesKnownByName()
{
    // The converters find element types by name; QVersionNumber is not one of Qt's own.
    QCOMPARE(QMetaType::fromName("QVersionNumber"), QMetaType::fromType<QVersionNumber>());
}

void tst_Registrations::emptyContainers()
{
    QCOMPARE(converted<QList<int>>(QVariantList()), QList<int>());
    QCOMPARE(converted<QSet<QUrl>>(QVariantList()), QSet<QUrl>());
    QCOMPARE(converted<QStack<QString>>(QVariantList()), QStack<QString>());
    using DateHash = QHash<QString, QDate>;
    QCOMPARE(converted<DateHash>(QVariantMap()), DateHash());
    QCOMPARE(converted<QVariantList>(QVariant::fromValue(QQueue<int>())), QVariantList());
}

void tst_Registrations::failedSequenceElement()
{
    // The map in the middle cannot become an int. It is replaced by 0 and keeps its place, so {1,
    // map, 3} becomes {1, 0, 3} and the length does not change.
    const QVariantList list{1, QVariantMap{{QStringLiteral("a"), 1}}, 3};
    // Has to come before the conversion. It also works as an expectation: the test fails if the
    // message never arrives.
    QTest::ignoreMessage(QtWarningMsg, "Conversion to QList<int> failed, could not convert element of type QVariantMap");
    QVariant value = list;
    // Calls convert() directly to pin down that it returns true although one element failed.
    QVERIFY(value.convert(QMetaType::fromType<QList<int>>()));
    QCOMPARE(value.value<QList<int>>(), (QList<int>{1, 0, 3}));

    // An element that holds nothing has no type name.
    QTest::ignoreMessage(QtWarningMsg, "Conversion to QList<QChar> failed, could not convert element of type ");
    QCOMPARE(converted<QList<QChar>>(QVariantList{QVariant()}), QList<QChar>{QChar()});
}

void tst_Registrations::stackAndQueueOrder()
{
    const QVariantList list{QChar(u'a'), QChar(u'b'), QChar(u'c')};
    QCOMPARE(converted<QStack<QChar>>(list).top(), QChar(u'c'));
    QCOMPARE(converted<QQueue<QChar>>(list).head(), QChar(u'a'));
    // The stack is read from bottom to top on the way back, so a round trip restores the original
    // order and does not reverse it.
    QCOMPARE(converted<QVariantList>(QVariant::fromValue(converted<QStack<QChar>>(list))), list);
}

void tst_Registrations::setCollapses()
{
    QCOMPARE(converted<QSet<int>>(QVariantList{1, 1, 2}), (QSet<int>{1, 2}));

    QTest::ignoreMessage(QtWarningMsg, "Conversion to QSet<int> failed, could not convert element of type QVariantList");
    // Each call accounts for one message, and both elements fail, so the warning is announced
    // twice. Both become 0 and collapse into one entry, so the set alone could not show that two
    // elements were tried.
    QTest::ignoreMessage(QtWarningMsg, "Conversion to QSet<int> failed, could not convert element of type QVariantList");
    QCOMPARE(converted<QSet<int>>(QVariantList{QVariantList{}, QVariantList{1}}), QSet<int>{0});
}

void tst_Registrations::multiMapKeepsLastVisited()
{
    QMultiMap<QString, int> multiMap;
    multiMap.insert(QStringLiteral("k"), 1);
    multiMap.insert(QStringLiteral("k"), 2);
    // A QVariantMap holds one value per key, so each visited value overwrites the one before. For
    // "k" the visit goes 2, then 1, and 1 remains.
    const QVariantMap map = converted<QVariantMap>(QVariant::fromValue(multiMap));
    QCOMPARE(map.size(), 1);
    // Iteration visits the newest value first, so the oldest is visited last.
    QCOMPARE(map.value(QStringLiteral("k")), QVariant(1));
}

void tst_Registrations::failedMapValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("warning");

    // A user type shares one legacy number, which names no type.
    QTest::newRow("user type") << QVariant::fromValue(Opaque{5})
                               << QByteArray("Conversion to QMap<QString,int> failed, could not convert element value of type ");
    QTest::newRow("Qt type") << QVariant(QVariantList{1})
                             << QByteArray("Conversion to QMap<QString,int> failed, could not convert element value of type QVariantList");
}

void tst_Registrations::failedMapValue()
{
    QFETCH(QVariant, value);
    QFETCH(QByteArray, warning);

    QTest::ignoreMessage(QtWarningMsg, warning.constData());
    // The entry "b" fails but is not dropped: its key stays with the default value 0, and "a" is
    // converted as usual.
    const QVariantMap map{{QStringLiteral("a"), 1}, {QStringLiteral("b"), value}};
    QCOMPARE((converted<QMap<QString, int>>(map)),
             (QMap<QString, int>{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 0}}));
}

void tst_Registrations::publicTemplates()
{
    // Looking up by name finds registered types only, so this proves that the calls below make the
    // name known. It also means that the function cannot pass twice in one process.
    QVERIFY(!QMetaType::fromName("Tag").isValid());
    QVERIFY(QJsonSerializer::registerListConverters<Tag>());
    QVERIFY(QJsonSerializer::registerSetConverters<Tag>());
    QVERIFY(QJsonSerializer::registerMapConverters<Tag>());
    // Between them, the three calls have to supply all eight kinds in both directions.
    QCOMPARE(::registeredKinds("Tag"), allKinds);
    // The converters look element types up by name.
    QCOMPARE(QMetaType::fromName("Tag"), QMetaType::fromType<Tag>());

    const Tag a{QStringLiteral("a")};
    const Tag b{QStringLiteral("b")};
    // The repeated element separates the containers: the list keeps a, b, a in order, while the
    // set ends up with a and b.
    const QVariantList list{QVariant::fromValue(a), QVariant::fromValue(b), QVariant::fromValue(a)};
    QCOMPARE(converted<QList<Tag>>(list), (QList<Tag>{a, b, a}));
    QCOMPARE(converted<QQueue<Tag>>(list).head(), a);
    QCOMPARE(converted<QSet<Tag>>(list), (QSet<Tag>{a, b}));
    const QVariantMap map{{QStringLiteral("x"), QVariant::fromValue(b)}};
    QCOMPARE((converted<QHash<QString, Tag>>(map)), (QHash<QString, Tag>{{QStringLiteral("x"), b}}));
    // Comparing the maps compares the Tag values inside the variants, which goes through Tag's
    // operator==.
    QCOMPARE(converted<QVariantMap>(QVariant::fromValue(QMap<QString, Tag>{{QStringLiteral("x"), b}})), map);

    // Qt refuses what is registered already, and says so.
    QTest::ignoreMessage(QtWarningMsg, "Type conversion already registered from type QVariantList to type QSet<Tag>");
    // Two warnings from one call: the refusal of the first direction does not keep the second from
    // being tried. The return value is then false.
    QTest::ignoreMessage(QtWarningMsg, "Type conversion already registered from type QSet<Tag> to type QVariantList");
    QVERIFY(!QJsonSerializer::registerSetConverters<Tag>());
}

// Written by hand because the application's converters and the message capture must be in place
// before the first application object is constructed, and because that construction has to happen
// twice.
int main(int argc, char *argv[])
{
    // The application's own conversions come before the library's entry runs.
    QMetaType::registerConverter<QVariantList, QList<double>>([](const QVariantList &) { return applicationDoubles; });
    // Claims one direction only. The way from QVariantMap to the hash stays free for the library,
    // which applicationConversionsStay() relies on.
    QMetaType::registerConverter<QMultiHash<QString, QByteArray>, QVariantMap>(
        [](const QMultiHash<QString, QByteArray> &) { return applicationByteArrayMap; });

    const auto queueRegistered = [] {
        return QMetaType::hasRegisteredConverterFunction(QMetaType::fromType<QQueue<QUuid>>(),
                                                         QMetaType::fromType<QVariantList>());
    };

    {
        // Qt says so when it refuses the library the two conversions that the application has.
        capturedMessages.clear();
        const auto previous = qInstallMessageHandler(captureMessage);
        // Held in this block so that it is destroyed before the second object is constructed; only
        // one core application object may exist at a time.
        const auto first = std::make_unique<QCoreApplication>(argc, argv);
        // Restored before the check, so that the critical message below is printed and not
        // captured.
        qInstallMessageHandler(previous);
        // The later checks mean nothing unless the first start registered the queue conversion and
        // was refused exactly twice, so the program ends here with exit code 1 before any test
        // runs.
        if (capturedMessages.size() != 2 || !queueRegistered()) {
            qCritical() << "unexpected first start:" << capturedMessages << queueRegistered();
            return 1;
        }
        // Taken away, so a second run of the registrations would show by putting it back.
        QMetaType::unregisterConverterFunction(QMetaType::fromType<QQueue<QUuid>>(), QMetaType::fromType<QVariantList>());
    }

    capturedMessages.clear();
    auto previous = qInstallMessageHandler(captureMessage);
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(previous);
    // Copied out because the buffer is cleared and filled again for the explicit call.
    messagesDuringSecondStart = capturedMessages;
    queueReregisteredBySecondStart = queueRegistered();

    capturedMessages.clear();
    previous = qInstallMessageHandler(captureMessage);
    // The application object exists and its start has already run the registrations, so this call
    // is expected to change nothing.
    korvexRegisterTypes();
    qInstallMessageHandler(previous);
    messagesDuringExplicitCall = capturedMessages;
    queueReregisteredByExplicitCall = queueRegistered();

    tst_Registrations test;
    // Returns the number of failed tests, so the exit code is 0 only when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_registrations.moc"
