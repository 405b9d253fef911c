// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include <qjsonregularexpressionconverter.h>
#include <qjsonserializer.h>

#include <korvextestsupport.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qregularexpression.h>
#include <QtTest>

namespace {

using KorvexTest::messageOf;

const QByteArray readError = "Failed to deserialize with error: ";

// Builds the form the converter writes, with the options as a plain number. Rows that need a
// missing, extra or misspelled key, or a fractional number, put their object together by hand.
QJsonObject regexObject(const QString &pattern, int options)
{
    return QJsonObject{{QStringLiteral("pattern"), pattern}, {QStringLiteral("options"), options}};
}

} // namespace

// Covers two groups: JSON types held in a QVariant, which must pass through unchanged, and regular
// expressions, which are written as an object with a pattern and options but may also be read from
// a plain string. Reading through the serializer and calling the regex converter directly are
// tested apart, since the direct call can hand over any kind of JSON value.
class tst_JsonValueConverters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void passThrough_data();
    void passThrough();
    void passThroughText();

    void regexRoundTrip_data();
    void regexRoundTrip();
    void regexReading_data();
    void regexReading();
    void regexDirectWrongKind_data();
    void regexDirectWrongKind();
};

void tst_JsonValueConverters::passThrough_data()
{
    QTest::addColumn<int>("typeId");
    QTest::addColumn<QJsonValue>("json");

    // The object holds an array and the array below holds this object, so nesting is covered in
    // both directions along with null, a boolean and a fraction.
    const QJsonObject object{{QStringLiteral("a"), 1},
                             {QStringLiteral("b"), QJsonArray{true, QJsonValue::Null, QStringLiteral("x")}}};
    const QJsonArray array{1.5, object, QJsonArray{}};

    // For QJsonValue a null is a value like any other and must come back as null, not as a failed
    // read.
    QTest::newRow("value: null") << int(QMetaType::QJsonValue) << QJsonValue(QJsonValue::Null);
    QTest::newRow("value: bool") << int(QMetaType::QJsonValue) << QJsonValue(true);
    QTest::newRow("value: number") << int(QMetaType::QJsonValue) << QJsonValue(-2.25);
    QTest::newRow("value: string") << int(QMetaType::QJsonValue) << QJsonValue(QStringLiteral("text"));
    QTest::newRow("value: array") << int(QMetaType::QJsonValue) << QJsonValue(array);
    QTest::newRow("value: object") << int(QMetaType::QJsonValue) << QJsonValue(object);
    QTest::newRow("object") << int(QMetaType::QJsonObject) << QJsonValue(object);
    // The empty containers must keep their kind: an empty object may not turn into null or an
    // empty array.
    QTest::newRow("empty object") << int(QMetaType::QJsonObject) << QJsonValue(QJsonObject());
    QTest::newRow("array") << int(QMetaType::QJsonArray) << QJsonValue(array);
    QTest::newRow("empty array") << int(QMetaType::QJsonArray) << QJsonValue(QJsonArray());
}

void tst_JsonValueConverters::passThrough()
{
    QFETCH(int, typeId);
    QFETCH(QJsonValue, json);

    QJsonSerializer serializer;
    const QVariant read = serializer.deserialize(json, typeId);
    // The variant must hold the very type asked for, for example a QJsonObject and not a
    // QVariantMap with the same content.
    QCOMPARE(read.userType(), typeId);
    QCOMPARE(read.toJsonValue(), json);
    QCOMPARE(serializer.serialize(read), json);
}

void tst_JsonValueConverters::passThroughText()
{
    QJsonSerializer serializer;
    // The result is compared byte for byte. That works because the text is compact and its keys
    // are already in the sorted order in which QJsonObject keeps them.
    const QByteArray text = R"({"list":[1,"two",null],"nested":{"flag":false}})";
    const QVariant object = serializer.deserializeFrom(text, QMetaType::QJsonObject);
    QCOMPARE(object.metaType(), QMetaType::fromType<QJsonObject>());
    QCOMPARE(serializer.serializeTo(object), text);
}

// The expression read back has a column of its own because it can differ from the one written.
void tst_JsonValueConverters::regexRoundTrip_data()
{
    QTest::addColumn<QRegularExpression>("expression");
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<QRegularExpression>("readBack");

    const QRegularExpression caseInsensitive(QStringLiteral("a+"), QRegularExpression::CaseInsensitiveOption);
    QTest::newRow("case-insensitive") << caseInsensitive << regexObject(QStringLiteral("a+"), 1) << caseInsensitive;
    const QRegularExpression digits(QStringLiteral("^\\d{2,}$"));
    // Without any options the key is still written, as 0. Reading depends on it, since an object
    // that lacks the key is refused.
    QTest::newRow("no options") << digits << regexObject(QStringLiteral("^\\d{2,}$"), 0) << digits;
    const QRegularExpression several(QStringLiteral("x . y"),
                                     QRegularExpression::DotMatchesEverythingOption | QRegularExpression::MultilineOption
                                         | QRegularExpression::ExtendedPatternSyntaxOption);
    // The options are bit flags, so the three combine to 2 + 4 + 8 = 14. Case-insensitive, the
    // flag with value 1, has its own row above.
    QTest::newRow("several options") << several << regexObject(QStringLiteral("x . y"), 2 | 4 | 8) << several;
    // An empty pattern keeps its options when written but reads back as the default expression.
    QTest::newRow("empty pattern")
        << QRegularExpression(QString(), QRegularExpression::CaseInsensitiveOption) << regexObject(QString(), 1)
        << QRegularExpression();
}

void tst_JsonValueConverters::regexRoundTrip()
{
    QFETCH(QRegularExpression, expression);
    QFETCH(QJsonObject, json);
    QFETCH(QRegularExpression, readBack);

    QJsonSerializer serializer;
    QCOMPARE(serializer.serialize(QVariant(expression)), QJsonValue(json));
    const QVariant read = serializer.deserialize(json, QMetaType::QRegularExpression);
    QCOMPARE(read.metaType(), QMetaType::fromType<QRegularExpression>());
    QCOMPARE(read.toRegularExpression(), readBack);
    QCOMPARE(read.toRegularExpression().patternOptions(), readBack.patternOptions());
}

void tst_JsonValueConverters::regexReading_data()
{
    QTest::addColumn<QJsonValue>("json");
    QTest::addColumn<QRegularExpression>("expected");
    QTest::addColumn<QByteArray>("error");

    const QByteArray keyError = "Json object has no pattern or options properties or does have extra properties";
    const QByteArray patternError = "Invalid regular expression pattern";
    // A bare string is taken as the pattern and leaves the options at none.
    QTest::newRow("plain string") << QJsonValue(QStringLiteral("a+")) << QRegularExpression(QStringLiteral("a+"))
                                  << QByteArray();
    QTest::newRow("empty pattern drops options") << QJsonValue(regexObject(QString(), 1)) << QRegularExpression()
                                                 << QByteArray();
    QTest::newRow("empty string") << QJsonValue(QString()) << QRegularExpression() << QByteArray();
    // 1.5 counts as no options at all. It is neither refused nor cut to 1, which would have made
    // the expression case-insensitive.
    QTest::newRow("fractional options") << QJsonValue(QJsonObject{{QStringLiteral("pattern"), QStringLiteral("a")},
                                                                  {QStringLiteral("options"), 1.5}})
                                        << QRegularExpression(QStringLiteral("a")) << QByteArray();
    QTest::newRow("no options") << QJsonValue(QJsonObject{{QStringLiteral("pattern"), QStringLiteral("a")}})
                                << QRegularExpression() << keyError;
    QTest::newRow("extra key") << QJsonValue(QJsonObject{{QStringLiteral("pattern"), QStringLiteral("a")},
                                                         {QStringLiteral("options"), 0},
                                                         {QStringLiteral("flags"), 0}})
                               << QRegularExpression() << keyError;
    // The number of keys is right, but their names are compared case-sensitively.
    QTest::newRow("wrong case") << QJsonValue(QJsonObject{{QStringLiteral("Pattern"), QStringLiteral("a")},
                                                          {QStringLiteral("options"), 0}})
                                << QRegularExpression() << keyError;
    // The unclosed group makes the pattern invalid. Errors in the pattern are reported when
    // reading, so no invalid expression is returned.
    QTest::newRow("bad pattern string") << QJsonValue(QStringLiteral("(")) << QRegularExpression() << patternError;
    // The repeat count has its lower bound above its upper one. The object itself is well formed,
    // so the pattern is the only cause of the error.
    QTest::newRow("bad pattern object") << QJsonValue(regexObject(QStringLiteral("a{2,1}"), 1)) << QRegularExpression()
                                        << patternError;
}

void tst_JsonValueConverters::regexReading()
{
    QFETCH(QJsonValue, json);
    QFETCH(QRegularExpression, expected);
    QFETCH(QByteArray, error);

    QJsonSerializer serializer;
    // An empty error marks a row that must succeed. In failing rows the expected expression is
    // only a filler.
    if (!error.isEmpty()) {
        QCOMPARE(messageOf([&] { serializer.deserialize(json, QMetaType::QRegularExpression); }), readError + error);
        return;
    }
    const QRegularExpression read = serializer.deserialize(json, QMetaType::QRegularExpression).toRegularExpression();
    QCOMPARE(read, expected);
    QCOMPARE(read.patternOptions(), expected.patternOptions());
}

// Lists every JSON kind except the two the converter reads, object and string.
void tst_JsonValueConverters::regexDirectWrongKind_data()
{
    QTest::addColumn<QJsonValue>("json");

    QTest::newRow("number") << QJsonValue(1);
    QTest::newRow("bool") << QJsonValue(true);
    QTest::newRow("null") << QJsonValue(QJsonValue::Null);
    // An array is refused even when its one element would be a usable pattern.
    QTest::newRow("array") << QJsonValue(QJsonArray{QStringLiteral("a")});
    // Undefined is what QJsonObject yields for a key it does not have, so it is a kind of its own
    // beside null.
    QTest::newRow("undefined") << QJsonValue(QJsonValue::Undefined);
}

void tst_JsonValueConverters::regexDirectWrongKind()
{
    QFETCH(QJsonValue, json);

    QJsonSerializer serializer;
    const QJsonTypeConverter::SerializationHelper *helper = &serializer;
    QJsonRegularExpressionConverter converter;
    // Passing the value straight to the converter makes sure that its own check of the kind
    // answers, and not a choice made earlier by the serializer.
    QCOMPARE(messageOf([&] { converter.deserialize(QMetaType::QRegularExpression, json, nullptr, helper); }),
             readError + "Invalid json value. Must be an object or a string");
}

QTEST_GUILESS_MAIN(tst_JsonValueConverters)

#include "tst_jsonvalueconverters.moc"
