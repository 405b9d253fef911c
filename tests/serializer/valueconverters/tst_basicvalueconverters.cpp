// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include <qjsonbytearrayconverter.h>
#include <qjsonchronodurationconverter.h>
#include <qjsonlocaleconverter.h>
#include <qjsonserializer.h>
#include <qjsonversionnumberconverter.h>

#include <korvextestsupport.h>

#include <QtCore/qversionnumber.h>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace std::chrono_literals;

namespace {

using KorvexTest::messageOf;

// Rows hold just the converter's own text; the test functions put this prefix in front before
// comparing the whole message.
const QByteArray readError = "Failed to deserialize with error: ";
const QByteArray writeError = "Failed to serialize with error: ";
const char suffixWarning[] = "Parsed QVersionNumber with suffix - suffixes are discarded!";

} // namespace

// Checks the converters for byte arrays, durations, locales and version numbers, mostly through a
// QJsonSerializer built anew for each data row. Each _data function fills the table that the
// function of the same name fetches from, so column names and types must agree between the two.
// Failing reads and writes go through messageOf, whose result is compared with a prefix plus the
// text expected from the converter.
class tst_BasicValueConverters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void byteArrayRoundTrip_data();
    void byteArrayRoundTrip();
    void byteArrayValidation_data();
    void byteArrayValidation();

    void durations_data();
    void durations();
    void durationReading_data();
    void durationReading();
    void durationInvalidTypeId();

    void localeReading_data();
    void localeReading();
    void localeWriting_data();
    void localeWriting();

    void versionNumbers_data();
    void versionNumbers();
};

// The rows cover the possible remainders of the length divided by three: a full group of three
// bytes gives four characters, two bytes leave one pad and one byte leaves two.
void tst_BasicValueConverters::byteArrayRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("three bytes, no padding") << QByteArray("abc") << QStringLiteral("YWJj");
    QTest::newRow("two bytes, one pad") << QByteArray("ab") << QStringLiteral("YWI=");
    QTest::newRow("one byte, two pads") << QByteArray("a") << QStringLiteral("YQ==");
    // The explicit length is needed because the first byte is zero and would end a C string. The
    // bits regroup as 0, 15, 63 and 62, which are A, P, / and +, so both symbols that differ in
    // the URL alphabet occur.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe", 3) << QStringLiteral("AP/+");
}

void tst_BasicValueConverters::byteArrayRoundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    QJsonSerializer serializer;
    QCOMPARE(serializer.serialize(QVariant(bytes)), QJsonValue(text));
    // Well-formed text has to give the same bytes whether or not it is validated first.
    for (const bool validate : {true, false}) {
        serializer.setValidateBase64(validate);
        const QVariant read = serializer.deserialize(QJsonValue(text), QMetaType::QByteArray);
        QCOMPARE(read.metaType(), QMetaType::fromType<QByteArray>());
        QCOMPARE(read.toByteArray(), bytes);
    }
}

// Each text is tried twice: validation must reject it with the given error, and without validation
// it must decode to the last column. Qt's lenient decoder skips characters outside the alphabet
// and drops bits that do not fill a byte.
void tst_BasicValueConverters::byteArrayValidation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("error");
    QTest::addColumn<QByteArray>("unvalidated");

    const QByteArray badLength = "String has invalid length for base64 encoding";
    const QByteArray badSymbols = "String contains unallowed symbols for base64 encoding";
    // Three symbols carry 18 bits, which is two whole bytes with two bits left over.
    QTest::newRow("three characters") << QStringLiteral("YWI") << badLength << QByteArray("ab");
    QTest::newRow("five characters") << QStringLiteral("YWJjZ") << badLength << QByteArray("abc");
    // Four characters pass the length check, so the misplaced pad has to be caught as a symbol.
    // Decoding skips it and reads YWI.
    QTest::newRow("pad in third place") << QStringLiteral("YW=I") << badSymbols << QByteArray("ab");
    // The single remaining symbol carries 6 bits, too few for one byte, hence the empty result.
    QTest::newRow("three pads") << QStringLiteral("Y===") << badSymbols << QByteArray();
    QTest::newRow("url alphabet") << QStringLiteral("-_-_") << badSymbols << QByteArray();
    // The blank brings the text to eight characters, a valid length. Without it seven symbols
    // remain, and their 42 bits give five bytes.
    QTest::newRow("inner blank") << QStringLiteral("YW Jj") + QStringLiteral("YWI") << badSymbols
                                 << QByteArray("abcab");
}

void tst_BasicValueConverters::byteArrayValidation()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, error);
    QFETCH(QByteArray, unvalidated);

    QJsonSerializer serializer;
    // Nothing has been set on this serializer, so the row also pins down that validation is on by
    // default.
    QCOMPARE(messageOf([&] { serializer.deserialize(QJsonValue(text), QMetaType::QByteArray); }), readError + error);

    // The setting is read on every call, so the same serializer now lets the text through.
    serializer.setValidateBase64(false);
    QCOMPARE(serializer.deserialize(QJsonValue(text), QMetaType::QByteArray).toByteArray(), unvalidated);
}

// A duration is written as its bare count with no unit, so 90 seconds and 90 minutes both become
// 90. The type id passed when reading is what tells them apart.
void tst_BasicValueConverters::durations_data()
{
    QTest::addColumn<QVariant>("duration");
    QTest::addColumn<QJsonValue>("json");
    QTest::addColumn<QByteArray>("declaredName");

    QTest::newRow("nanoseconds") << QVariant::fromValue(-7ns) << QJsonValue(-7) << QByteArray("std::chrono::nanoseconds");
    QTest::newRow("microseconds") << QVariant::fromValue(42us) << QJsonValue(42) << QByteArray("std::chrono::microseconds");
    QTest::newRow("milliseconds") << QVariant::fromValue(1500ms) << QJsonValue(1500)
                                  << QByteArray("std::chrono::milliseconds");
    QTest::newRow("seconds") << QVariant::fromValue(90s) << QJsonValue(90) << QByteArray("std::chrono::seconds");
    QTest::newRow("minutes") << QVariant::fromValue(90min) << QJsonValue(90) << QByteArray("std::chrono::minutes");
    QTest::newRow("hours") << QVariant::fromValue(3h) << QJsonValue(3) << QByteArray("std::chrono::hours");
    // 10^18 still fits a qint64, whose maximum is about 9.22 * 10^18, but lies beyond 2^53, above
    // which a double cannot hold every integer.
    QTest::newRow("large count") << QVariant::fromValue(std::chrono::nanoseconds(1'000'000'000'000'000'000))
                                 << QJsonValue(qint64(1'000'000'000'000'000'000)) << QByteArray("std::chrono::nanoseconds");
}

void tst_BasicValueConverters::durations()
{
    QFETCH(QVariant, duration);
    QFETCH(QJsonValue, json);
    QFETCH(QByteArray, declaredName);

    QJsonSerializer serializer;
    const QJsonValue written = serializer.serialize(duration);
    QCOMPARE(written, json);
    // Compares the 64-bit counts themselves, in addition to the JSON values.
    QCOMPARE(written.toInteger(), json.toInteger());

    const QVariant read = serializer.deserialize(json, duration.userType());
    QCOMPARE(read.metaType(), duration.metaType());
    QCOMPARE(read, duration);
    // The spelled-out name must lead to the same meta type as the variant's own, so a lookup by
    // name finds the type too.
    QCOMPARE(QMetaType::fromName(declaredName).id(), duration.userType());
}

// An invalid QVariant in the expected column marks a row that must fail. Fractions are cut toward
// zero, so 1.9 gives 1 and -1.9 gives -1, not -2.
void tst_BasicValueConverters::durationReading_data()
{
    QTest::addColumn<QJsonValue>("json");
    QTest::addColumn<QVariant>("expected");

    // A qint64 runs from -2^63 to 2^63 - 1. The lower end is exact as a double and must be
    // accepted, while 2^63 is the first value too large, so these two rows mark both edges of the
    // range.
    const double twoTo63 = std::ldexp(1.0, 63);
    QTest::newRow("1.9 s") << QJsonValue(1.9) << QVariant::fromValue(1s);
    QTest::newRow("-1.9 s") << QJsonValue(-1.9) << QVariant::fromValue(-1s);
    QTest::newRow("0.999 ms") << QJsonValue(0.999) << QVariant::fromValue(0ms);
    QTest::newRow("lowest count") << QJsonValue(-twoTo63)
                                  << QVariant::fromValue(std::chrono::seconds(std::numeric_limits<qint64>::min()));
    QTest::newRow("2^63") << QJsonValue(twoTo63) << QVariant();
    QTest::newRow("1e19") << QJsonValue(1e19) << QVariant();
    QTest::newRow("-1e300") << QJsonValue(-1e300) << QVariant();
    QTest::newRow("infinity") << QJsonValue(std::numeric_limits<double>::infinity()) << QVariant();
    // NaN compares false with any bound, so a range check has to be phrased to reject it. Like
    // infinity, it cannot be written in JSON text and is handed over as a QJsonValue.
    QTest::newRow("NaN") << QJsonValue(std::numeric_limits<double>::quiet_NaN()) << QVariant();
}

void tst_BasicValueConverters::durationReading()
{
    QFETCH(QJsonValue, json);
    QFETCH(QVariant, expected);

    // An invalid variant carries no type, so the failing rows read as seconds, the type named in
    // the expected message. The 0.999 row takes milliseconds from its expected value.
    const int typeId = expected.isValid() ? expected.userType() : qMetaTypeId<std::chrono::seconds>();
    QJsonSerializer serializer;
    if (expected.isValid()) {
        QCOMPARE(serializer.deserialize(json, typeId), expected);
    } else {
        QCOMPARE(messageOf([&] { serializer.deserialize(json, typeId); }),
                 readError + "Duration count out of range for std::chrono::seconds");
    }
}

// Calls the converter directly, with the serializer serving just as its helper, because an id that
// canConvert refuses has to be handed to it by force. The payload 5 would be a usable count, which
// leaves the id as the only thing wrong.
void tst_BasicValueConverters::durationInvalidTypeId()
{
    QJsonSerializer serializer;
    const QJsonTypeConverter::SerializationHelper *helper = &serializer;
    QJsonChronoDurationConverter converter;

    QVERIFY(converter.canConvert(qMetaTypeId<std::chrono::hours>()));
    QVERIFY(!converter.canConvert(QMetaType::LongLong));
    QCOMPARE(messageOf([&] { converter.serialize(QMetaType::LongLong, QVariant(5), helper); }),
             writeError + "Invalid type id");
    QCOMPARE(messageOf([&] { converter.deserialize(QMetaType::LongLong, QJsonValue(5), nullptr, helper); }),
             readError + "Invalid type id");
}

void tst_BasicValueConverters::localeReading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QLocale>("expected");
    QTest::addColumn<bool>("fails");

    QTest::newRow("C") << QStringLiteral("C") << QLocale::c() << false;
    QTest::newRow("lower-case c") << QStringLiteral("c") << QLocale::c() << false;
    // An empty string counts as the C locale and is not an error.
    QTest::newRow("empty") << QString() << QLocale::c() << false;
    // This row and the next show that both separators are understood, the underscore and the BCP
    // 47 hyphen.
    QTest::newRow("plain name") << QStringLiteral("de_DE") << QLocale(QLocale::German, QLocale::Germany) << false;
    QTest::newRow("BCP 47 name") << QStringLiteral("de-CH") << QLocale(QLocale::German, QLocale::Switzerland) << false;
    // QLocale answers an unknown name with the C locale. The converter must report that fallback
    // as an error and still accept a text that really asks for C. The expected column is not
    // looked at in failing rows.
    QTest::newRow("no such locale") << QStringLiteral("zz_ZZ") << QLocale() << true;
    QTest::newRow("prose") << QStringLiteral("German please") << QLocale() << true;
}

void tst_BasicValueConverters::localeReading()
{
    QFETCH(QString, text);
    QFETCH(QLocale, expected);
    QFETCH(bool, fails);

    QJsonSerializer serializer;
    if (fails) {
        QCOMPARE(messageOf([&] { serializer.deserialize(QJsonValue(text), QMetaType::QLocale); }),
                 readError + "String cannot be interpreted as locale");
        return;
    }
    const QVariant read = serializer.deserialize(QJsonValue(text), QMetaType::QLocale);
    QCOMPARE(read.metaType(), QMetaType::fromType<QLocale>());
    QCOMPARE(read.toLocale(), expected);
}

void tst_BasicValueConverters::localeWriting_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("bcp47");
    QTest::addColumn<QString>("plain");

    QTest::newRow("de_CH") << QLocale(QLocale::German, QLocale::Switzerland) << QStringLiteral("de-CH")
                           << QStringLiteral("de_CH");
    // Neither text names the script, since Taiwan already implies the traditional one. The locale
    // read back must still equal the one built with the script given.
    QTest::newRow("zh_TW") << QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan)
                            << QStringLiteral("zh-TW") << QStringLiteral("zh_TW");
    // Qt calls the C locale "en" in BCP 47, which would come back as English.
    QTest::newRow("C") << QLocale::c() << QStringLiteral("C") << QStringLiteral("C");
}

void tst_BasicValueConverters::localeWriting()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, bcp47);
    QFETCH(QString, plain);

    QJsonSerializer serializer;
    // BCP 47 is the form used before any setter is called. Reading needs no matching switch here,
    // as each form is read under the setting that wrote it.
    QCOMPARE(serializer.serialize(QVariant(locale)), QJsonValue(bcp47));
    QCOMPARE(serializer.deserialize(QJsonValue(bcp47), QMetaType::QLocale).toLocale(), locale);
    serializer.setUseBcp47Locale(false);
    QCOMPARE(serializer.serialize(QVariant(locale)), QJsonValue(plain));
    QCOMPARE(serializer.deserialize(QJsonValue(plain), QMetaType::QLocale).toLocale(), locale);
}

void tst_BasicValueConverters::versionNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVersionNumber>("expected");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("warns");
    QTest::addColumn<QByteArray>("error");

    QTest::newRow("1.2.3") << QStringLiteral("1.2.3") << QVersionNumber(1, 2, 3) << QStringLiteral("1.2.3") << false
                           << QByteArray();
    QTest::newRow("single segment") << QStringLiteral("7") << QVersionNumber(7) << QStringLiteral("7") << false
                                    << QByteArray();
    // The suffix is dropped with a warning instead of an error, so writing the value gives 1.2.3
    // and not the original text.
    QTest::newRow("suffix") << QStringLiteral("1.2.3-beta") << QVersionNumber(1, 2, 3) << QStringLiteral("1.2.3")
                            << true << QByteArray();
    // Empty text stands for the null version and is written back as empty text, with neither a
    // warning nor an error.
    QTest::newRow("empty") << QString() << QVersionNumber() << QString() << false << QByteArray();
    QTest::newRow("word") << QStringLiteral("beta") << QVersionNumber() << QString() << false
                          << QByteArray("Invalid version number, no segments found");
    // Parsing starts at the first character, so a leading letter leaves no segment at all, even
    // though digits follow.
    QTest::newRow("leading letter") << QStringLiteral("v1.2") << QVersionNumber() << QString() << false
                                    << QByteArray("Invalid version number, no segments found");
}

void tst_BasicValueConverters::versionNumbers()
{
    QFETCH(QString, text);
    QFETCH(QVersionNumber, expected);
    QFETCH(QString, written);
    QFETCH(bool, warns);
    QFETCH(QByteArray, error);

    QJsonSerializer serializer;
    const int typeId = qMetaTypeId<QVersionNumber>();
    // Has to be set up before the read. It accounts for one such message and fails the test if
    // none arrives.
    if (warns)
        QTest::ignoreMessage(QtWarningMsg, suffixWarning);
    // Any further warning (a second one for the suffix included) fails the row.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));

    if (!error.isEmpty()) {
        QCOMPARE(messageOf([&] { serializer.deserialize(QJsonValue(text), typeId); }), readError + error);
        return;
    }
    const QVariant read = serializer.deserialize(QJsonValue(text), typeId);
    QCOMPARE(read.metaType(), QMetaType::fromType<QVersionNumber>());
    QCOMPARE(read.value<QVersionNumber>(), expected);
    QCOMPARE(serializer.serialize(read), QJsonValue(written));
}

QTEST_GUILESS_MAIN(tst_BasicValueConverters)

#include "tst_basicvalueconverters.moc"
