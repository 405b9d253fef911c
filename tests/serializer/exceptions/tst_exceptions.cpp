// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include <qjsonexceptioncontext.h>
#include <qjsonserializer.h>

#include <QtTest>

#include <thread>

// Checks the texts and traces of the serializer's exceptions. A QJsonExceptionContext adds a frame
// to its thread's trace while it lives, and an exception copies the open frames when it is
// constructed, so the tests open their guards first and create the exception after them. Guards
// belong to the thread that made them and are destroyed in reverse order. TraceGadget supplies the
// two properties that propertyFrames() looks up through the meta-object.
class TraceGadget
{
    Q_GADGET
public:
    enum Colour { Red, Green };
    Q_ENUM(Colour)

    Q_PROPERTY(int count MEMBER count)
    Q_PROPERTY(TraceGadget::Colour colour MEMBER colour)

    int count = 0;
    Colour colour = Red;
};

class tst_Exceptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void whatText_data();
    void whatText();
    void prefixes();
    void cloneKeepsClassAndText();
    void propertyFrames();
    void moveLeavesSourceEmpty();
    void corruptedContextStore();
    void tracesArePerThread();
};

void tst_Exceptions::whatText_data()
{
    QTest::addColumn<QList<QByteArray>>("hints");
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QByteArray>("expected");

    // With no frame open, <root element> stands on the trace line in place of a list.
    QTest::newRow("root") << QList<QByteArray>{} << QList<int>{}
                          << QByteArray("what: Failed to deserialize with error: M\nProperty Trace: <root element>");
    QTest::newRow("two frames")
        << QList<QByteArray>{"items", "[2]"} << QList<int>{qMetaTypeId<QList<int>>(), QMetaType::Int}
        << QByteArray("what: Failed to deserialize with error: M\nProperty Trace:\n\titems (Type: QList<int>)"
                      "\n\t[2] (Type: int)");
    // QByteArray() is null and shows as <unnamed>, while the empty but non-null QByteArray("")
    // leaves its place blank. UnknownType has no name, so its type is blank too.
    QTest::newRow("null and empty hints, unknown type")
        << QList<QByteArray>{QByteArray(), QByteArray("")} << QList<int>{QMetaType::UnknownType, QMetaType::QString}
        << QByteArray("what: Failed to deserialize with error: M\nProperty Trace:\n\t<unnamed> (Type: )"
                      "\n\t (Type: QString)");
}

void tst_Exceptions::whatText()
{
    QFETCH(QList<QByteArray>, hints);
    QFETCH(QList<int>, types);
    QFETCH(QByteArray, expected);

    std::vector<std::unique_ptr<QJsonExceptionContext>> frames;
    for (qsizetype i = 0; i < hints.size(); ++i)
        frames.push_back(std::make_unique<QJsonExceptionContext>(types[i], hints[i]));

    const QJsonDeserializationException error("M");
    QCOMPARE(QByteArray(error.what()), expected);
    QCOMPARE(error.propertyTrace().size(), hints.size());

    // Popped from the back, innermost frame first; std::vector does not promise an order when it
    // destroys its elements.
    while (!frames.empty())
        frames.pop_back();
    QVERIFY(QJsonExceptionContext::currentContext().isEmpty());
    // The snapshot does not change when the frames are gone.
    QCOMPARE(QByteArray(error.what()), expected);
}

void tst_Exceptions::prefixes()
{
    const QJsonSerializationException serialization("M");
    QCOMPARE(serialization.message(), QByteArray("Failed to serialize with error: M"));
    const QJsonDeserializationException deserialization("M");
    QCOMPARE(deserialization.message(), QByteArray("Failed to deserialize with error: M"));
    // The base class puts no text in front of the message; the two derived classes name the
    // direction that failed.
    const QJsonSerializerException plain("M");
    QCOMPARE(plain.message(), QByteArray("M"));
    QCOMPARE(QByteArray(plain.what()), QByteArray("what: M\nProperty Trace: <root element>"));
}

void tst_Exceptions::cloneKeepsClassAndText()
{
    QJsonExceptionContext frame(QMetaType::Int, "x");
    const QJsonDeserializationException original("broken");
    // The caller owns the clone. It is held as a plain QException, so the cast below shows whether
    // the derived class survived.
    std::unique_ptr<QException> clone(original.clone());

    auto *typed = dynamic_cast<QJsonDeserializationException *>(clone.get());
    QVERIFY(typed);
    QCOMPARE(typed->message(), original.message());
    QCOMPARE(typed->propertyTrace(), original.propertyTrace());
    QCOMPARE(typed->what(), original.what()); // the very same text, shared

    bool caughtRightClass = false;
    try {
        clone->raise();
    } catch (const QJsonSerializationException &) {
        QFAIL("raise() threw the wrong class");
    } catch (const QJsonDeserializationException &e) {
        // Compares pointers, not characters, so it holds only while the thrown copy still uses the
        // original's buffer.
        caughtRightClass = e.what() == original.what();
    }
    QVERIFY(caughtRightClass);
}

void tst_Exceptions::propertyFrames()
{
    const QMetaObject &mo = TraceGadget::staticMetaObject;
    QJsonExceptionContext count(mo.property(mo.indexOfProperty("count")));
    QJsonExceptionContext colour(mo.property(mo.indexOfProperty("colour")));
    const auto trace = QJsonExceptionContext::currentContext();
    QCOMPARE(trace.size(), 2);
    QCOMPARE(trace.at(0), std::make_pair(QByteArray("count"), QByteArray("int")));
    // An enum property names its enum, not the property's C++ type.
    QCOMPARE(trace.at(1), std::make_pair(QByteArray("colour"), QByteArray("Colour")));
}

void tst_Exceptions::moveLeavesSourceEmpty()
{
    QJsonSerializationException source("M");
    // Copied into a QByteArray first, since the pointer from what() cannot be relied on after the
    // move.
    const QByteArray text = source.what();
    QJsonSerializationException target(std::move(source));
    QCOMPARE(QByteArray(target.what()), text);
    source = target; // an emptied exception may be assigned to
    QCOMPARE(QByteArray(source.what()), text);
}

void tst_Exceptions::corruptedContextStore()
{
    QJsonExceptionContext *frame = nullptr;
    // The guard is on the heap so that it outlives the thread whose trace it joined and can be
    // destroyed on this one.
    std::thread([&frame] { frame = new QJsonExceptionContext(QMetaType::Int, "elsewhere"); }).join();

    // This thread's trace is empty, so the guard has nothing to pop.
    QTest::ignoreMessage(QtWarningMsg, "Corrupted context store");
    delete frame;
    QVERIFY(QJsonExceptionContext::currentContext().isEmpty());
}

void tst_Exceptions::tracesArePerThread()
{
    QJsonExceptionContext frame(QMetaType::Int, "main");
    QJsonSerializerException::PropertyTrace seenElsewhere;
    // A placeholder of the same size as the expected result, so it is the name check below that
    // proves the thread filled it in.
    seenElsewhere.push({"unset", "unset"});
    std::thread([&seenElsewhere] {
        QJsonExceptionContext own(QMetaType::QString, "worker");
        // The frame named main belongs to the other thread and must not appear in this trace.
        seenElsewhere = QJsonDeserializationException("M").propertyTrace();
    }).join();
    QCOMPARE(seenElsewhere.size(), 1);
    QCOMPARE(seenElsewhere.first().first, QByteArray("worker"));
    // The worker's guard has popped its own frame and left this thread's alone.
    QCOMPARE(QJsonExceptionContext::currentContext().size(), 1);
}

QTEST_GUILESS_MAIN(tst_Exceptions)
#include "tst_exceptions.moc"
