// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "faultserver_p.h"
#include "httpbinserver_p.h"
#include "outcome_p.h"

#include <qrestarguments.h>
#include <qrestclient.h>
#include <qrestexception.h>
#include <qrestfunction.h>
#include <qrestrequest.h>
#include <qrestservice.h>

#include <QtCore/qbuffer.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtTest>

#include <memory>

namespace {

// A service with one callable member, which lets the tests send a header through a QRestFunction
// as well as through plain requests.
class Api : public QRestService
{
public:
    explicit Api(const QByteArray &baseUrl)
        : QRestService(baseUrl.constData())
    {
    }

    // The initializer runs after the base class constructor, so the function registers with a
    // service that is already built.
    QRestFunction<QByteArray()> ping{this, QRestRequest::GET, "/echo/call", "ping"};
};

// Where a header comes from on its way to the wire.
enum class HeaderSource {
    Argument,
    SetHeader,
    BaseHeader,
    DeviceProperty,
    PartHeader,
    FunctionHeader,
};

} // namespace

// Lets the enum travel in a test data column. The macro specialises a Qt template, so it must stay
// outside the unnamed namespace.
Q_DECLARE_METATYPE(HeaderSource)

class tst_QRestHostileInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void headerInjectionIsRefused_data();
    void headerInjectionIsRefused();
    void validHeadersPass();
    void pathValueFillsOneSegment_data();
    void pathValueFillsOneSegment();
    void queryValueArrivesAsGiven_data();
    void queryValueArrivesAsGiven();

private:
    // Sends a clean request and waits for it: once it arrived, a refused call before it would
    // have arrived too, had it been sent.
    void sendSentinel(const FaultServer &server);

    // Started once for the query tests. The other tests create a FaultServer of their own, which
    // lets them expect exact request counts.
    HttpbinServer httpbin;
};

void tst_QRestHostileInput::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so none of them runs without the
    // server.
    if (!httpbin.start())
        QFAIL(qPrintable(httpbin.errorString()));
}

void tst_QRestHostileInput::sendSentinel(const FaultServer &server)
{
    // A client of its own, so nothing of the refused call's setup comes along.
    QRestClient client(server.url("").toEncoded().constData());
    QRestRequest sentinel(QRestRequest::GET, "/echo/sentinel");
    const auto outcome = watch(client.request(sentinel));
    // A failed check in this helper returns from the helper only. Callers have to ask
    // QTest::currentTestFailed() before they go on.
    QTRY_VERIFY_WITH_TIMEOUT(outcome->settled, 10000);
    QVERIFY2(outcome->fulfilled, outcome->message.constData());
}

void tst_QRestHostileInput::headerInjectionIsRefused_data()
{
    QTest::addColumn<HeaderSource>("source");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("shownName");

    // Crossed with the seven cases below, the six sources give 42 rows.
    const QList<std::pair<const char *, HeaderSource>> sources{
        {"argument", HeaderSource::Argument},
        {"setHeader", HeaderSource::SetHeader},
        {"base header", HeaderSource::BaseHeader},
        {"device property", HeaderSource::DeviceProperty},
        {"part header", HeaderSource::PartHeader},
        {"function header", HeaderSource::FunctionHeader},
    };
    struct Case
    {
        const char *tag;
        QByteArray name;
        QByteArray value;
        QString shownName;
    };
    // The NUL row passes the length 13 explicitly: one digit, the NUL and the 11 characters after
    // it. Without it the string would end at the NUL and leave the valid value "1". In shownName
    // the doubled backslashes stand for the visible text \x0d\x0a, because the error message must
    // not carry raw control bytes.
    const QList<Case> cases{
        {"CR in value", "X-Test", "1\rInjected: 1", QStringLiteral("X-Test")},
        {"LF in value", "X-Test", "1\nInjected: 1", QStringLiteral("X-Test")},
        {"CRLF in value", "X-Test", "1\r\nInjected: 1", QStringLiteral("X-Test")},
        {"NUL in value", "X-Test", QByteArray("1\0Injected: 1", 13), QStringLiteral("X-Test")},
        {"CRLF in name", "Injected: 1\r\nX-Test", "1", QStringLiteral("Injected: 1\\x0d\\x0aX-Test")},
        {"space in name", "Injected 1", "1", QStringLiteral("Injected 1")},
        {"colon in name", "Injected: 1", "1", QStringLiteral("Injected: 1")},
    };
    for (const auto &[sourceTag, source] : sources) {
        for (const Case &c : cases) {
            QTest::addRow("%s, %s", sourceTag, c.tag) << source << c.name << c.value << c.shownName;
        }
    }
}

// Sends the same bad pair along the route the row names and expects the same refusal from each,
// with nothing reaching the server. A new way of setting headers needs its own enumerator, a
// source in the data and a case in the switch.
void tst_QRestHostileInput::headerInjectionIsRefused()
{
    QFETCH(HeaderSource, source);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    QFETCH(QString, shownName);

    // New for each row, so the only request it may hold at the end is the sentinel.
    FaultServer server;
    const QByteArray base = server.url("").toEncoded();
    Api api(base);
    // The service's own client is used for all routes, so plain requests and ping() go to the same
    // base URL.
    QRestClient &client = *api.client();
    // Names are kept by pointer: the row's bytes outlive the call.
    const char *headerName = name.constData();

    // Declared outside the switch because calls are asynchronous: the device has to outlive the
    // case block that starts the request.
    QBuffer device;
    device.setData("body");
    std::shared_ptr<Outcome> outcome;
    switch (source) {
    case HeaderSource::Argument: {
        QRestRequest request(QRestRequest::GET, "/echo/call", QRestHeader<QByteArray>(headerName, value));
        outcome = watch(client.request(request));
        break;
    }
    case HeaderSource::SetHeader: {
        QRestRequest request(QRestRequest::GET, "/echo/call");
        request.setHeader(headerName, value);
        outcome = watch(client.request(request));
        break;
    }
    // Set on the client before the request is made; the request itself carries no header, so the
    // refusal must come from merging in the base headers.
    case HeaderSource::BaseHeader: {
        client.setBaseHeader(headerName, value);
        QRestRequest request(QRestRequest::GET, "/echo/call");
        outcome = watch(client.request(request));
        break;
    }
    // Both rows put the header on the device as a dynamic property. Only the way the device is
    // attached differs: without a name it's the whole body, and with the name "file" it's a part
    // of a multipart body, so the property becomes a header of that part.
    case HeaderSource::DeviceProperty:
    case HeaderSource::PartHeader: {
        device.setProperty(headerName, value);
        QRestRequest request(QRestRequest::POST, "/echo/call");
        if (source == HeaderSource::DeviceProperty)
            request.addArgument(QRestBody<QBuffer *>(&device));
        else
            request.addArgument(QRestBody<QBuffer *>("file", &device));
        outcome = watch(client.request(request));
        break;
    }
    // The header is set on the function object and joins the request when ping() is called.
    case HeaderSource::FunctionHeader:
        api.ping.setHeader(headerName, value);
        outcome = watch(api.ping());
        break;
    }

    QTRY_VERIFY(outcome->settled);
    QVERIFY(!outcome->fulfilled);
    QCOMPARE(outcome->code, int(QNetworkReply::ProtocolInvalidOperationError));
    // The message has to name the offending header, with control bytes in their visible form.
    QVERIFY2(outcome->message.contains(shownName.toUtf8()), outcome->message.constData());

    sendSentinel(server);
    // The sentinel may not have arrived, in which case the checks below would report a misleading
    // second failure.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(server.requests.size(), 1);
    QCOMPARE(server.requests.first().path, QByteArray("/echo/sentinel"));
    // A split header line would show up under this name. The lookup uses lower case, and null
    // means that the header is absent.
    QVERIFY(server.requests.first().header("injected").isNull());
}

void tst_QRestHostileInput::validHeadersPass()
{
    FaultServer server;
    QRestClient client(server.url("").toEncoded().constData());
    // Uses the punctuation that HTTP allows in a header name, so a check that is too strict fails
    // here. The array is static because the request keeps the name by pointer.
    static const char tokenName[] = "X-Ok_1.a~!#$%&'*+^`|";
    QRestRequest request(QRestRequest::GET, "/echo/ok",
                         QRestHeader<QString>(tokenName, QStringLiteral("a\tb é: c")));
    const auto outcome = watch(client.request(request));
    QTRY_VERIFY_WITH_TIMEOUT(outcome->settled, 10000);
    QVERIFY2(outcome->fulfilled, outcome->message.constData());
    QCOMPARE(server.requests.size(), 1);
    // A tab inside the value is allowed, and non-ASCII text goes out as UTF-8, so é arrives as two
    // bytes.
    QCOMPARE(server.requests.first().header(QByteArray(tokenName).toLower()), QString::fromUtf8("a\tb é: c").toUtf8());
}

void tst_QRestHostileInput::pathValueFillsOneSegment_data()
{
    QTest::addColumn<bool>("absolute");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("target"); // as the request line carries it; empty: refused

    QTest::newRow("plain") << false << QStringLiteral("7") << QByteArray("/echo/items/7/x");
    // Dot segments are refused, not escaped: a dot is an unreserved character, so its
    // percent-encoded form means the same and would still be resolved as "..".
    QTest::newRow("parent") << false << QStringLiteral("..") << QByteArray();
    QTest::newRow("current") << false << QStringLiteral(".") << QByteArray();
    QTest::newRow("parent, absolute URL") << true << QStringLiteral("..") << QByteArray();
    // Each slash becomes %2F, which leaves one odd but harmless segment instead of a climb out of
    // /echo/items.
    QTest::newRow("leaves the base") << false << QStringLiteral("../../x") << QByteArray("/echo/items/..%2F..%2Fx/x");
    QTest::newRow("slash") << false << QStringLiteral("a/b") << QByteArray("/echo/items/a%2Fb/x");
    QTest::newRow("slash, absolute URL") << true << QStringLiteral("a/b") << QByteArray("/echo/items/a%2Fb/x");
    // The braces are escaped, so filling in {other} afterwards doesn't touch this value. The x at
    // the end comes from the template's own placeholder.
    QTest::newRow("placeholder") << false << QStringLiteral("{other}") << QByteArray("/echo/items/%7Bother%7D/x");
    QTest::newRow("query and fragment") << false << QStringLiteral("a?b#c") << QByteArray("/echo/items/a%3Fb%23c/x");
    // The percent sign itself is escaped to %25, so decoding once gives back "%2F%41" and not
    // "/A".
    QTest::newRow("percent") << false << QStringLiteral("%2F%41") << QByteArray("/echo/items/%252F%2541/x");
    QTest::newRow("semicolon") << false << QStringLiteral("a;b") << QByteArray("/echo/items/a%3Bb/x");
    QTest::newRow("blank and non-ASCII") << false << QStringLiteral("a bé") << QByteArray("/echo/items/a%20b%C3%A9/x");
    // Three dots have no special meaning in a path, so only "." and ".." are refused.
    QTest::newRow("dots inside") << false << QStringLiteral("...") << QByteArray("/echo/items/.../x");
    // A null value counts as empty and leaves an empty segment, hence the two slashes in a row.
    QTest::newRow("null") << false << QString() << QByteArray("/echo/items//x");
}

void tst_QRestHostileInput::pathValueFillsOneSegment()
{
    QFETCH(bool, absolute);
    QFETCH(QString, value);
    QFETCH(QByteArray, target);

    FaultServer server;
    QRestClient client(server.url("").toEncoded().constData());
    // The absolute form puts the server's URL into the template itself, which must not change how
    // values are escaped or refused.
    const QByteArray path = (absolute ? server.url("").toEncoded() : QByteArray()) + "/echo/items/{id}/{other}";
    QRestRequest request(QRestRequest::GET, path.constData(), QRestPath<QString>("id", value),
                         QRestPath<QString>("other", QStringLiteral("x")));
    const auto outcome = watch(client.request(request));
    QTRY_VERIFY_WITH_TIMEOUT(outcome->settled, 10000);

    // An empty target marks a row that must be refused. Even the null value has a non-empty
    // target, so the two can't be confused.
    if (target.isEmpty()) {
        QVERIFY(!outcome->fulfilled);
        QCOMPARE(outcome->code, int(QNetworkReply::ProtocolInvalidOperationError));
        // The message quotes the placeholder's name, which tells the caller which of the two
        // values was refused.
        QVERIFY2(outcome->message.contains("\"id\""), outcome->message.constData());
        sendSentinel(server);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests.first().path, QByteArray("/echo/sentinel"));
        return;
    }
    QVERIFY2(outcome->fulfilled, outcome->message.constData());
    QCOMPARE(server.requests.size(), 1);
    QCOMPARE(server.requests.first().target, target);
    // Both values are hidden, including the plain "x", and the scheme and host are left out, so
    // absolute and relative rows expect the same text.
    QCOMPARE(request.attributes().value(QRestRequest::RedactedPath).toString(),
             QStringLiteral("/echo/items/<redacted>/<redacted>"));
}

void tst_QRestHostileInput::queryValueArrivesAsGiven_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("value");

    // Form-style decoding reads a bare plus as a blank, so "c++ a+b" comes back intact only if
    // each plus is escaped.
    QTest::newRow("plus") << QByteArray("q") << QStringLiteral("c++ a+b");
    // Sent unescaped, this value would come back as "A".
    QTest::newRow("escape") << QByteArray("q") << QStringLiteral("%41");
    QTest::newRow("broken escape") << QByteArray("q") << QStringLiteral("100%");
    QTest::newRow("ampersand") << QByteArray("q") << QStringLiteral("a&b=c");
    QTest::newRow("equals") << QByteArray("q") << QStringLiteral("=x=");
    QTest::newRow("hash") << QByteArray("q") << QStringLiteral("a#b");
    QTest::newRow("space") << QByteArray("q") << QStringLiteral(" a  b ");
    QTest::newRow("non-ASCII") << QByteArray("q") << QStringLiteral("é漢字😀");
    // An empty value must still arrive as a key with an empty string, not vanish from the query.
    QTest::newRow("empty") << QByteArray("q") << QStringLiteral("");
    // Names are escaped by the same rule as values; an unescaped & or = in the name would split it
    // into other pairs.
    QTest::newRow("name") << QByteArray("k+ &=#%41") << QStringLiteral("v");
}

void tst_QRestHostileInput::queryValueArrivesAsGiven()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, value);

    QRestClient client(httpbin.url("").toEncoded().constData());
    // The path already has a query, so the new pair has to be appended to it without replacing or
    // re-encoding fixed=1.
    QRestRequest request(QRestRequest::GET, "/anything?fixed=1", QRestQuery<QString>(name.constData(), value));
    const auto outcome = watch(client.request(request));
    QTRY_VERIFY_WITH_TIMEOUT(outcome->settled, 10000);
    QVERIFY2(outcome->fulfilled, outcome->message.constData());

    const QJsonObject args = QJsonDocument::fromJson(outcome->body).object().value(QLatin1String("args")).toObject();
    // Comparing whole objects also catches extra keys: "a&b=c" sent unescaped would give q the
    // value "a" and add a third key, b.
    const QJsonObject expected{{QStringLiteral("fixed"), QStringLiteral("1")}, {QString::fromUtf8(name), value}};
    QCOMPARE(args, expected);
}

QTEST_GUILESS_MAIN(tst_QRestHostileInput)
#include "tst_qresthostileinput.moc"
