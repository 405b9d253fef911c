// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include <qjsonlineconverter.h>
#include <qjsonpointconverter.h>
#include <qjsonrectconverter.h>
#include <qjsonserializer.h>
#include <qjsonsizeconverter.h>

#include <korvextestsupport.h>

#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qline.h>
#include <QtCore/qrect.h>
#include <QtTest>

#include <memory>

namespace {

using KorvexTest::Failure;
using KorvexTest::failureOf;

// Malformed text does not stop the test: fromJson then gives a null document and this returns an
// empty object. In nestedFailureFrames an empty object selects writing, so a typo in a row there
// would silently change what the row tests.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

const QByteArray readError = "Failed to deserialize with error: ";
const QByteArray writeError = "Failed to serialize with error: ";
// The converters report a missing, an extra or a misspelled key with the same text, so rows for
// all three share this constant. The number messages apply once the keys are right and a value is
// of the wrong kind.
const QByteArray pointKeys = "Json object has no x or y properties or does have extra properties";
const QByteArray pointNumbers = "Object properties x and y must be numbers";
const QByteArray sizeKeys = "Json object has no width or height properties or does have extra properties";
const QByteArray sizeNumbers = "Object properties width and height must be numbers";
const QByteArray lineKeys = "Json object has no p1 or p2 properties or does have extra properties";
const QByteArray rectKeys = "Json object has no topLeft or bottomRight properties or does have extra properties";

// Stands in for the point converter to show that corners travel through the serializer.
class RefusingPointConverter : public QJsonTypeConverter
{
public:
    // Claims both point types, because integer lines and rectangles hand on QPoint while the
    // floating-point ones hand on QPointF.
    bool canConvert(int metaTypeId) const override
    {
        return metaTypeId == QMetaType::QPoint || metaTypeId == QMetaType::QPointF;
    }
    QList<QJsonValue::Type> jsonTypes() const override
    {
        static const QList<QJsonValue::Type> types{QJsonValue::Object};
        return types;
    }
    // Ignores its arguments and throws for any value, so "refused" in a failure message proves
    // that the call arrived here.
    QJsonValue serialize(int, const QVariant &, const SerializationHelper *) const override
    {
        throw QJsonSerializationException("refused");
    }
    QVariant deserialize(int, const QJsonValue &, QObject *, const SerializationHelper *) const override
    {
        throw QJsonDeserializationException("refused");
    }
};

} // namespace

// Checks the JSON shapes of points, sizes, lines and rectangles, and what is reported when a shape
// is wrong. Lines and rectangles contain points, so their tests also follow a failure from the
// inner value outward: failureOf yields the message together with the trace, a list of pairs of
// property name and type name. Most tests go through the serializer; foreignTypeId calls the
// converters directly.
class tst_GeometryConverters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void reading_data();
    void reading();
    void nestedFailureFrames_data();
    void nestedFailureFrames();
    void foreignTypeId_data();
    void foreignTypeId();
};

void tst_GeometryConverters::roundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QJsonObject>("json");

    QTest::newRow("QPoint") << QVariant(QPoint(3, -4)) << parse(R"({"x": 3, "y": -4})");
    QTest::newRow("QPointF") << QVariant(QPointF(0.25, -1e10)) << parse(R"({"x": 0.25, "y": -1e10})");
    QTest::newRow("QSize") << QVariant(QSize(640, 480)) << parse(R"({"width": 640, "height": 480})");
    // A default QSize is -1 by -1, and this must survive the trip instead of being refused or
    // turned into 0.
    QTest::newRow("QSize invalid") << QVariant(QSize()) << parse(R"({"width": -1, "height": -1})");
    QTest::newRow("QSizeF") << QVariant(QSizeF(1.5, 2)) << parse(R"({"width": 1.5, "height": 2})");
    QTest::newRow("QLine") << QVariant(QLine(1, 2, -3, 4))
                           << parse(R"({"p1": {"x": 1, "y": 2}, "p2": {"x": -3, "y": 4}})");
    QTest::newRow("QLineF") << QVariant(QLineF(0.5, 0, 1, 1.5))
                            << parse(R"({"p1": {"x": 0.5, "y": 0}, "p2": {"x": 1, "y": 1.5}})");
    // QRect stores its bottom right corner as the last point inside, so width 10 from x = 0 ends
    // at 0 + 10 - 1 = 9 and height 5 ends at 4.
    QTest::newRow("QRect inclusive corner") << QVariant(QRect(0, 0, 10, 5))
                                            << parse(R"({"topLeft": {"x": 0, "y": 0}, "bottomRight": {"x": 9, "y": 4}})");
    // By the same rule a width and height of 0 put the corner at -1, -1.
    QTest::newRow("QRect empty") << QVariant(QRect())
                                 << parse(R"({"topLeft": {"x": 0, "y": 0}, "bottomRight": {"x": -1, "y": -1}})");
    // A rectangle of one by one has both corners on the same point.
    QTest::newRow("QRect offset") << QVariant(QRect(-5, 7, 1, 1))
                                  << parse(R"({"topLeft": {"x": -5, "y": 7}, "bottomRight": {"x": -5, "y": 7}})");
    // QRectF does not subtract one, so the size used for the QRect above gives 10 and 5 here.
    QTest::newRow("QRectF") << QVariant(QRectF(0, 0, 10, 5))
                            << parse(R"({"topLeft": {"x": 0, "y": 0}, "bottomRight": {"x": 10, "y": 5}})");
}

void tst_GeometryConverters::roundTrip()
{
    QFETCH(QVariant, value);
    QFETCH(QJsonObject, json);

    QJsonSerializer serializer;
    QCOMPARE(serializer.serialize(value), QJsonValue(json));
    const QVariant read = serializer.deserialize(json, value.userType());
    QCOMPARE(read.metaType(), value.metaType());
    QCOMPARE(read, value);
}

void tst_GeometryConverters::reading_data()
{
    QTest::addColumn<int>("typeId");
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QByteArray>("error");

    // The column is declared as int, and QtTest checks the type of each streamed value against its
    // column, so the enum values are turned into int first.
    const int point = QMetaType::QPoint;
    const int pointF = QMetaType::QPointF;
    const int size = QMetaType::QSize;
    // A fraction is not rounded or cut for an integer type: 1.5 becomes 0, while the whole number
    // 2 beside it is kept.
    QTest::newRow("fraction as int") << point << parse(R"({"x": 1.5, "y": 2})") << QVariant(QPoint(0, 2)) << QByteArray();
    QTest::newRow("fraction as double") << pointF << parse(R"({"x": 1.5, "y": 2})") << QVariant(QPointF(1.5, 2))
                                        << QByteArray();
    // 3000000000 is above the int maximum of 2147483647. Unlike a fraction, this is an error and
    // does not become 0.
    QTest::newRow("beyond int") << point << parse(R"({"x": 3000000000, "y": 1})") << QVariant()
                                << QByteArray("Number 3000000000 is out of range for type int");
    // Negative sizes are passed on as they are, not only the -1 by -1 of a default QSize.
    QTest::newRow("negative size") << size << parse(R"({"width": -1, "height": -7})") << QVariant(QSize(-1, -7))
                                   << QByteArray();
    QTest::newRow("size fraction") << size << parse(R"({"width": 2.5, "height": 3})") << QVariant(QSize(0, 3))
                                   << QByteArray();

    QTest::newRow("missing y") << point << parse(R"({"x": 1})") << QVariant() << pointKeys;
    QTest::newRow("extra z") << point << parse(R"({"x": 1, "y": 2, "z": 3})") << QVariant() << pointKeys;
    // Keys are compared case-sensitively, so X counts as a foreign key and x as missing.
    QTest::newRow("upper-case X") << pointF << parse(R"({"X": 1, "y": 2})") << QVariant() << pointKeys;
    QTest::newRow("empty object") << point << QJsonObject() << QVariant() << pointKeys;
    // The keys are right from here on, and the kind of value is at fault. Strings, null and
    // booleans are not converted to numbers, not even "1".
    QTest::newRow("string x") << point << parse(R"({"x": "1", "y": 2})") << QVariant() << pointNumbers;
    QTest::newRow("null x") << pointF << parse(R"({"x": null, "y": 2})") << QVariant() << pointNumbers;
    QTest::newRow("bool y") << point << parse(R"({"x": 1, "y": true})") << QVariant() << pointNumbers;
    QTest::newRow("size keys") << size << parse(R"({"width": 1, "Height": 2})") << QVariant() << sizeKeys;
    QTest::newRow("size numbers") << int(QMetaType::QSizeF) << parse(R"({"width": 1, "height": [2]})") << QVariant()
                                  << sizeNumbers;
    QTest::newRow("line keys") << int(QMetaType::QLine) << parse(R"({"p1": {"x": 1, "y": 2}})") << QVariant() << lineKeys;
    // There are two keys, as required, but the second one is spelled with a small r.
    QTest::newRow("rect keys") << int(QMetaType::QRectF)
                               << parse(R"({"topLeft": {"x": 1, "y": 2}, "bottomright": {"x": 1, "y": 2}})")
                               << QVariant() << rectKeys;
}

void tst_GeometryConverters::reading()
{
    QFETCH(int, typeId);
    QFETCH(QJsonObject, json);
    QFETCH(QVariant, expected);
    QFETCH(QByteArray, error);

    QJsonSerializer serializer;
    if (!error.isEmpty()) {
        const Failure failure = failureOf([&] { serializer.deserialize(json, typeId); });
        QCOMPARE(failure.message, readError + error);
        // The failure belongs to the object being read, which is the root, so there is no property
        // to name. Even a bad x adds no frame of its own.
        QVERIFY(failure.trace.isEmpty());
        return;
    }
    const QVariant read = serializer.deserialize(json, typeId);
    QCOMPARE(read.userType(), typeId);
    QCOMPARE(read, expected);
}

// Each row breaks one corner, or both, and names the frame that must be reported. An empty json
// column means the value is written instead of read.
void tst_GeometryConverters::nestedFailureFrames_data()
{
    QTest::addColumn<bool>("refusePoints");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<QByteArray>("error");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("frameType");

    // The number 5 is read as a qlonglong, which cannot become a QPoint. The message is compared
    // character by character, so this text has to follow the library's wording exactly.
    const QByteArray notPoint = readError + "Failed to convert deserialized variant of type qlonglong to property type "
                                            "QPoint. Make shure to register converters with the "
                                            "QJsonSerializer::register* methods";
    QTest::newRow("line p2 not a point") << false << QVariant(QLine()) << parse(R"({"p1": {"x": 0, "y": 0}, "p2": 5})")
                                         << notPoint << QByteArray("p2") << QByteArray("QPoint");
    // Both ends are broken in the same way, and p1 is the one reported, so reading stops at the
    // first failure.
    QTest::newRow("line p1 bad number") << false << QVariant(QLineF())
                                        << parse(R"({"p1": {"x": "0", "y": 0}, "p2": {"x": "0", "y": 0}})")
                                        << readError + pointNumbers << QByteArray("p1") << QByteArray("QPointF");
    QTest::newRow("rect topLeft bad keys") << false << QVariant(QRect())
                                           << parse(R"({"topLeft": {"x": 0}, "bottomRight": {"y": 0}})")
                                           << readError + pointKeys << QByteArray("topLeft") << QByteArray("QPoint");
    // The first corner is valid here, which moves the failure to the second. The frame type is
    // QPointF because the outer value is a QRectF.
    QTest::newRow("rectF bottomRight bad keys")
        << false << QVariant(QRectF()) << parse(R"({"topLeft": {"x": 0, "y": 0}, "bottomRight": {"x": 0}})")
        << readError + pointKeys << QByteArray("bottomRight") << QByteArray("QPointF");
    QTest::newRow("writing line") << true << QVariant(QLine(1, 2, 3, 4)) << QJsonObject() << writeError + "refused"
                                  << QByteArray("p1") << QByteArray("QPoint");
    QTest::newRow("writing rectF") << true << QVariant(QRectF(1, 2, 3, 4)) << QJsonObject() << writeError + "refused"
                                   << QByteArray("topLeft") << QByteArray("QPointF");
    // The shape is valid and the built-in converter would accept it, so the error can only come
    // from the refusing one.
    QTest::newRow("reading rect") << true << QVariant(QRect())
                                  << parse(R"({"topLeft": {"x": 0, "y": 0}, "bottomRight": {"x": 0, "y": 0}})")
                                  << readError + "refused" << QByteArray("topLeft") << QByteArray("QPoint");
}

void tst_GeometryConverters::nestedFailureFrames()
{
    QFETCH(bool, refusePoints);
    QFETCH(QVariant, value);
    QFETCH(QJsonObject, json);
    QFETCH(QByteArray, error);
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, frameType);

    QJsonSerializer serializer;
    if (refusePoints)
        serializer.addJsonTypeConverter(new RefusingPointConverter);
    const Failure failure = failureOf([&] {
        if (json.isEmpty())
            serializer.serialize(value);
        else
            serializer.deserialize(json, value.userType());
    });
    QCOMPARE(failure.message, error);
    // Exactly one frame: the corner is named, but neither the outer value nor the x or y inside
    // the point.
    QCOMPARE(failure.trace.size(), 1);
    QCOMPARE(failure.trace.first(), std::make_pair(frame, frameType));
}

void tst_GeometryConverters::foreignTypeId_data()
{
    // QtTest keeps row values in copyable storage, so the converter is held by a shared pointer.
    // The rows spell out the base class because the pointer type must match the column exactly.
    QTest::addColumn<std::shared_ptr<QJsonTypeConverter>>("converter");
    QTest::addColumn<QJsonObject>("validShape");
    QTest::addColumn<QByteArray>("shapeError");

    QTest::newRow("point") << std::shared_ptr<QJsonTypeConverter>(new QJsonPointConverter)
                           << parse(R"({"x": 1, "y": 2})") << pointKeys;
    QTest::newRow("size") << std::shared_ptr<QJsonTypeConverter>(new QJsonSizeConverter)
                          << parse(R"({"width": 1, "height": 2})") << sizeKeys;
    QTest::newRow("line") << std::shared_ptr<QJsonTypeConverter>(new QJsonLineConverter)
                          << parse(R"({"p1": {"x": 1, "y": 2}, "p2": {"x": 1, "y": 2}})") << lineKeys;
    QTest::newRow("rect") << std::shared_ptr<QJsonTypeConverter>(new QJsonRectConverter)
                          << parse(R"({"topLeft": {"x": 1, "y": 2}, "bottomRight": {"x": 1, "y": 2}})") << rectKeys;
}

// Hands each converter an id it does not support and pins down the order of its checks. Going
// through the serializer would not do, since the converter has to be called despite its own
// canConvert.
void tst_GeometryConverters::foreignTypeId()
{
    QFETCH(std::shared_ptr<QJsonTypeConverter>, converter);
    QFETCH(QJsonObject, validShape);
    QFETCH(QByteArray, shapeError);

    QJsonSerializer serializer;
    const QJsonTypeConverter::SerializationHelper *helper = &serializer;
    QVERIFY(!converter->canConvert(QMetaType::QString));
    QCOMPARE(converter->jsonTypes(), QList<QJsonValue::Type>{QJsonValue::Object});

    // The id is checked before the value is read when writing...
    QCOMPARE(failureOf([&] { converter->serialize(QMetaType::QString, QVariant(42), helper); }).message,
             writeError + "Invalid metatype: QString");
    // ...and after the shape when reading, so a malformed object reports its shape first.
    QCOMPARE(failureOf([&] { converter->deserialize(QMetaType::QString, validShape, nullptr, helper); }).message,
             readError + "Invalid metatype: QString");
    // The plain number is no object and the id is wrong as well; the shape error is the one that
    // must appear.
    QCOMPARE(failureOf([&] { converter->deserialize(QMetaType::QString, QJsonValue(1), nullptr, helper); }).message,
             readError + shapeError);

    // An id that names no type adds nothing after the blank, and Qt is not asked to warn about it.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QCOMPARE(failureOf([&] { converter->serialize(999999, QVariant(), helper); }).message,
             writeError + "Invalid metatype: ");
    // Uses the valid shape again, because otherwise the shape error would hide the message about
    // the id.
    QCOMPARE(failureOf([&] { converter->deserialize(999999, validShape, nullptr, helper); }).message,
             readError + "Invalid metatype: ");
}

QTEST_GUILESS_MAIN(tst_GeometryConverters)

#include "tst_geometryconverters.moc"
