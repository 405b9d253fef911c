// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include <qjsonwrapperconverter.h>
#include <qrestarguments.h>
#include <qrestclient.h>
#include <qrestrequest.h>

#include <qjsonserializer.h>

#include <QtCore/qbuffer.h>
#include <QtCore/qpointer.h>
#include <QtCore/qtemporaryfile.h>
#include <QtNetwork/qhttpmultipart.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtTest>

class Fruit
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(Fruit::Colour colour MEMBER colour)
public:
    enum Colour { Red, Green };
    Q_ENUM(Colour)
    QString name;
    Colour colour = Red;
};

// Registered with the wrapper converter but without a meta-object: encoding it throws.
struct Opaque
{
    int value = 0;
};
Q_DECLARE_METATYPE(Opaque)

namespace {

// Reads what a request would put on the wire, without a network.
class CaptureManager : public QNetworkAccessManager
{
public:
    QByteArray sent;
    QByteArray contentType;

protected:
    QNetworkReply *createRequest(Operation, const QNetworkRequest &request, QIODevice *outgoingData) override
    {
        sent = outgoingData ? outgoingData->readAll() : QByteArray();
        contentType = request.header(QNetworkRequest::ContentTypeHeader).toByteArray();
        return QNetworkAccessManager::createRequest(GetOperation, QNetworkRequest(QUrl(QStringLiteral("data:,"))),
                                                    nullptr);
    }
};

QByteArray wireBody(const QVariant &body)
{
    CaptureManager manager;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:1/")));
    delete manager.post(request, body.value<QHttpMultiPart *>());
    return manager.sent;
}

class CountingArg : public QRestArg
{
public:
    void apply(QRestRequest &request) const override
    {
        ++applied;
        request.setHeader("X-Counted", QByteArray::number(applied));
    }
    mutable int applied = 0;
};

class NullBody : public QBodyBase
{
public:
    QVariant toBody(QRestJson &, QHash<const char *, QByteArray> &headers) const override
    {
        headers.insert("X-Null", "1");
        return QVariant::fromValue<QIODevice *>(nullptr);
    }
};

QRestRequest makeTypedRequest()
{
    const QString id = QStringLiteral("42");
    return QRestRequest(QRestRequest::POST, "/users/{id}", QRestPath<QString>("id", id),
                        QRestQuery<int>("page", 2), QRestHeader<QByteArray>("X-Trace", "on"),
                        QRestJsonBody<QStringList>(QStringList{QStringLiteral("a")}));
}

} // namespace

class tst_QRestRequest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void construction();
    void paths_data();
    void paths();
    void queries_data();
    void queries();
    void baseHeaders_data();
    void baseHeaders();
    void headersByPointer();
    void headerArguments();
    void attributes_data();
    void attributes();
    void resume_data();
    void resume();
    void resumeKeepsFileContent();
    void deviceBody();
    void multipartOrderAndPartHeaders();
    void namedDeviceBody();
    void namedPartOnPlainBodyIsRefused();
    void multipartLifetime_data();
    void multipartLifetime();
    void nullBodySetsNothing();
    void jsonBodyUsesClientCodec();
    void toRequestTwice();
    void typedArgumentsOutliveTheirScope();
    void rawArgumentIsNotOwned();
    void failingBodyKeepsRemainingArguments();
    void argumentText_data();
    void argumentText();
};

void tst_QRestRequest::initTestCase()
{
    QJsonWrapperConverter::registerWrapper(qMetaTypeId<Opaque>(), "value", QMetaType::Int);
}

void tst_QRestRequest::construction()
{
    QRestRequest request(QRestRequest::PATCH, "/users/{id}?x=1&y");
    QCOMPARE(request.method(), QRestRequest::PATCH);
    QCOMPARE(request.url().path(), QStringLiteral("/users/{id}"));
    QCOMPARE(request.redactedPath(), QStringLiteral("/users/{id}"));
    QVERIFY(!request.isRedacted());
    QVERIFY(request.args().isEmpty());
    QCOMPARE(request.url_query().query(), QStringLiteral("x=1&y"));
    QVERIFY(request.headers().isEmpty());
    QVERIFY(request.attributes().isEmpty());
    QVERIFY(!request.body().isValid());
    QVERIFY(!request.responseBody().isValid());

    request.redactPathParameter("nothing");
    QVERIFY(request.isRedacted());
    QCOMPARE(request.redactedPath(), QStringLiteral("/users/{id}"));
}

void tst_QRestRequest::paths_data()
{
    QTest::addColumn<QByteArray>("base");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("withArgument");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("logPath");

    const QByteArray base("http://h.example/api");
    QTest::newRow("repeated placeholder") << base << QByteArray("/users/{id}/items/{id}") << true << "7"
                                          << QUrl("http://h.example/api/users/7/items/7")
                                          << "/api/users/<redacted>/items/<redacted>";
    QTest::newRow("null value") << base << QByteArray("/users/{id}") << true << QString()
                                << QUrl("http://h.example/api/users/") << "/api/users/<redacted>";
    QTest::newRow("placeholder case") << base << QByteArray("/users/{ID}") << true << "7"
                                      << QUrl("http://h.example/api/users/%7BID%7D") << "/api/users/{ID}";
    QTest::newRow("value needs encoding") << base << QByteArray("/files/{id}") << true << "a b/c?d"
                                          << QUrl("http://h.example/api/files/a%20b%2Fc%3Fd")
                                          << "/api/files/<redacted>";
    QTest::newRow("base without slash") << base << QByteArray("/items") << false << QString()
                                        << QUrl("http://h.example/api/items") << QString();
    QTest::newRow("base with slash") << QByteArray("http://h.example/api/") << QByteArray("/items") << false
                                     << QString() << QUrl("http://h.example/api//items") << QString();
    QTest::newRow("path without slash") << base << QByteArray("items") << false << QString()
                                        << QUrl("http://h.example/apiitems") << QString();
    QTest::newRow("absolute URL") << base << QByteArray("https://other.example/x/{id}") << true << "7"
                                  << QUrl("https://other.example/x/7") << "/x/<redacted>";
    QTest::newRow("query in path") << base << QByteArray("/s/{id}?x=1") << true << "7"
                                   << QUrl("http://h.example/api/s/7?x=1") << "/api/s/<redacted>";
}

void tst_QRestRequest::paths()
{
    QFETCH(QByteArray, base);
    QFETCH(QByteArray, path);
    QFETCH(bool, withArgument);
    QFETCH(QString, id);
    QFETCH(QUrl, url);
    QFETCH(QString, logPath);

    QRestClient client(base.constData());
    QRestRequest request(QRestRequest::GET, path.constData());
    if (withArgument)
        request.addArgument(QPathBase("id", id));
    QNetworkRequest network;
    request.toRequest(client, network);

    QCOMPARE(network.url(), url);
    const QVariant redacted = network.attribute(QNetworkRequest::Attribute(1023));
    QCOMPARE(redacted.isValid(), !logPath.isNull());
    if (!logPath.isNull()) {
        QCOMPARE(redacted.metaType(), QMetaType::fromType<QString>());
        QCOMPARE(redacted.toString(), logPath);
    }
}

void tst_QRestRequest::queries_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("query");

    QTest::newRow("null") << QByteArray("/s") << QString() << QString();
    QTest::newRow("empty") << QByteArray("/s") << "" << "q=";
    QTest::newRow("value") << QByteArray("/s") << "a b" << "q=a%20b";
    QTest::newRow("after the path's query") << QByteArray("/s?x=1") << "2" << "x=1&q=2";
    QTest::newRow("repeated key") << QByteArray("/s?q=1") << "2" << "q=1&q=2";
}

void tst_QRestRequest::queries()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, value);
    QFETCH(QString, query);

    QRestClient client("http://h.example");
    QRestRequest request(QRestRequest::GET, path.constData(), QQueryBase("q", value));
    QNetworkRequest network;
    request.toRequest(client, network);
    QCOMPARE(network.url().query(QUrl::FullyEncoded), query);
    QCOMPARE(network.url().path(), QStringLiteral("/s"));
}

void tst_QRestRequest::baseHeaders_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("accept");
    QTest::addColumn<QByteArray>("agent");

    QTest::newRow("relative") << QByteArray("/items") << QByteArray("text/plain") << QByteArray("palomer");
    QTest::newRow("absolute") << QByteArray("http://other.example/items") << QByteArray("text/plain")
                              << QByteArray();
}

void tst_QRestRequest::baseHeaders()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, accept);
    QFETCH(QByteArray, agent);

    QRestClient client("http://h.example");
    client.setBaseHeader("Accept", "application/json");
    client.setBaseHeader("User-Agent", "palomer");
    QRestRequest request(QRestRequest::GET, path.constData());
    // Another pointer to the same text: the request's own header wins on the wire.
    const QByteArray name("Accept");
    request.setHeader(name.constData(), "text/plain");
    QNetworkRequest network;
    request.toRequest(client, network);

    QCOMPARE(network.rawHeader("Accept"), accept);
    QCOMPARE(network.rawHeader("User-Agent"), agent);
    QCOMPARE(network.hasRawHeader("User-Agent"), !agent.isNull());
}

void tst_QRestRequest::headersByPointer()
{
    QRestRequest request(QRestRequest::GET, "/");
    static const char literal[] = "X-Key";
    const QByteArray copy(literal);
    request.setHeader(literal, "one");
    request.setHeader(literal, "two");
    request.setHeader(copy.constData(), "three");
    QCOMPARE(request.headers().size(), 2);
    QCOMPARE(request.headers().value(literal), QByteArray("two"));

    request.setHeaders({{literal, "four"}, {"X-Other", "five"}});
    QCOMPARE(request.headers().size(), 3);
    QCOMPARE(request.headers().value(literal), QByteArray("four"));
    QCOMPARE(request.headers().value(copy.constData()), QByteArray("three"));

    QRestClient client("");
    QNetworkRequest network;
    request.toRequest(client, network);
    const QByteArray sent = network.rawHeader("X-Key");
    QVERIFY2(sent == "four" || sent == "three", sent.constData());
    QCOMPARE(network.rawHeaderList().count(QByteArray("X-Key")), 1);
}

void tst_QRestRequest::headerArguments()
{
    QRestClient client("");
    QRestRequest request(QRestRequest::GET, "/", QHeaderBase("X-Null", QString()),
                         QHeaderBase("X-Empty", QStringLiteral("")), QRestHeader<int>("X-Count", 3),
                         QRestHeader<QString>("X-Text", QStringLiteral("żółw")));
    QNetworkRequest network;
    request.toRequest(client, network);
    QVERIFY(!network.hasRawHeader("X-Null"));
    QVERIFY(network.hasRawHeader("X-Empty"));
    QCOMPARE(network.rawHeader("X-Count"), QByteArray("3"));
    QCOMPARE(network.rawHeader("X-Text"), QStringLiteral("żółw").toUtf8());
}

void tst_QRestRequest::attributes_data()
{
    QTest::addColumn<int>("attribute");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("Timeout") << int(QRestRequest::Timeout) << QVariant(5000);
    QTest::newRow("Interceptor") << int(QRestRequest::Interceptor) << QVariant::fromValue<QRestInterceptor *>(nullptr);
    QTest::newRow("Context") << int(QRestRequest::Context) << QVariant::fromValue<QObject *>(this);
    QTest::newRow("RetryTimes") << int(QRestRequest::RetryTimes) << QVariant(3);
    QTest::newRow("RetryInterval") << int(QRestRequest::RetryInterval) << QVariant(1000);
    QTest::newRow("StatHelper") << int(QRestRequest::StatHelper) << QVariant::fromValue<QObject *>(this);
    QTest::newRow("ResumeOffset") << int(QRestRequest::ResumeOffset) << QVariant(qlonglong(1000));
    QTest::newRow("RedactedPath") << int(QRestRequest::RedactedPath) << QVariant(QStringLiteral("/x"));
}

void tst_QRestRequest::attributes()
{
    QFETCH(int, attribute);
    QFETCH(QVariant, value);

    QRestClient client("");
    QRestRequest request(QRestRequest::GET, "/");
    request.setAttribute(QRestRequest::Attribute(attribute), value);
    QNetworkRequest network;
    request.toRequest(client, network);
    QCOMPARE(network.attribute(QNetworkRequest::Attribute(1016 + attribute)), value);
    QCOMPARE(QNetworkRequest::Attribute(1016 + attribute), QNetworkRequest::Attribute(QNetworkRequest::User + 16 + attribute));

    // The typed form lands in the same place.
    QRestRequest typed(QRestRequest::GET, "/", QRestTimeout(250), QRestRetryTimes(2));
    typed.setAttributes({{QRestRequest::RetryTimes, 9}});
    QNetworkRequest typedNetwork;
    typed.toRequest(client, typedNetwork);
    QCOMPARE(typedNetwork.attribute(QNetworkRequest::Attribute(1016)), QVariant(250));
    // Arguments apply at toRequest(), after the setter: the argument's value wins.
    QCOMPARE(typedNetwork.attribute(QNetworkRequest::Attribute(1019)), QVariant(2));

    QCOMPARE(int(AttributeMethod), 1000);
    QCOMPARE(int(AttributeBody), 1001);
    QCOMPARE(int(AttributeResponseBody), 1002);
    QCOMPARE(int(AttributeTraceId), 1003);
    QCOMPARE(int(AttributeTraceAttempt), 1004);
    QCOMPARE(int(AttributeLogInterceptor), 1005);
}

void tst_QRestRequest::resume_data()
{
    QTest::addColumn<bool>("file");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("held");
    QTest::addColumn<bool>("resume");
    QTest::addColumn<QVariant>("offset");
    QTest::addColumn<bool>("openAfter");

    QTest::newRow("open buffer") << false << true << 1000 << true << QVariant(qlonglong(1000)) << true;
    QTest::newRow("open empty buffer") << false << true << 0 << true << QVariant() << true;
    QTest::newRow("closed buffer") << false << false << 1000 << true << QVariant(qlonglong(1000)) << true;
    QTest::newRow("closed file") << true << false << 1000 << true << QVariant(qlonglong(1000)) << true;
    QTest::newRow("closed empty file") << true << false << 0 << true << QVariant() << true;
    QTest::newRow("without resume") << true << false << 1000 << false << QVariant() << false;
}

void tst_QRestRequest::resume()
{
    QFETCH(bool, file);
    QFETCH(bool, open);
    QFETCH(int, held);
    QFETCH(bool, resume);
    QFETCH(QVariant, offset);
    QFETCH(bool, openAfter);

    QTemporaryFile temporary;
    QBuffer buffer;
    QIODevice *device = &buffer;
    if (file) {
        QVERIFY(temporary.open());
        temporary.write(QByteArray(held, 'x'));
        temporary.close();
        device = &temporary;
    } else {
        buffer.setData(QByteArray(held, 'x'));
        if (open)
            QVERIFY(buffer.open(QIODevice::ReadWrite));
    }

    QRestClient client("");
    QRestRequest request(QRestRequest::GET, "/");
    request.setResponseBody(device, resume);
    QCOMPARE(request.responseBody().value<QIODevice *>(), device);
    QCOMPARE(request.attributes().value(QRestRequest::ResumeOffset), offset);
    QCOMPARE(device->isOpen(), openAfter);
    if (openAfter) {
        QVERIFY(device->isWritable());
        QCOMPARE(device->size(), qint64(held));
        QCOMPARE(device->pos(), qint64(offset.isValid() ? held : 0));
    }

    QNetworkRequest network;
    request.toRequest(client, network);
    QCOMPARE(network.attribute(QNetworkRequest::Attribute(1022)), offset);
}

void tst_QRestRequest::resumeKeepsFileContent()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write("held bytes");
    file.close();

    QRestRequest request(QRestRequest::GET, "/");
    request.setResponseBody(&file, true);
    QCOMPARE(request.attributes().value(QRestRequest::ResumeOffset), QVariant(qlonglong(10)));
    file.write(" and more");
    file.close();
    QVERIFY(file.open());
    QCOMPARE(file.readAll(), QByteArray("held bytes and more"));
}

void tst_QRestRequest::deviceBody()
{
    QBuffer device;
    device.setData("payload");
    device.setProperty("Content-Type", QByteArray("text/plain"));
    QRestClient client("");
    QRestRequest request(QRestRequest::PUT, "/");
    request.setBody(&device);
    QCOMPARE(request.body().value<QIODevice *>(), &device);
    QCOMPARE(request.headers().size(), 1);
    QCOMPARE(request.headers().cbegin().key(), device.dynamicPropertyNames().first().constData());

    // Through an unnamed body argument the same properties go to the request.
    QBuffer second;
    second.setProperty("X-Kind", QByteArray("second"));
    QRestRequest viaArgument(QRestRequest::PUT, "/", QRestBody<QBuffer *>(&second));
    QNetworkRequest network;
    viaArgument.toRequest(client, network);
    QCOMPARE(viaArgument.body().value<QIODevice *>(), &second);
    QCOMPARE(network.rawHeader("X-Kind"), QByteArray("second"));

    request.toRequest(client, network);
    QCOMPARE(network.rawHeader("Content-Type"), QByteArray("text/plain"));
}

void tst_QRestRequest::multipartOrderAndPartHeaders()
{
    QRestClient client("");
    QRestRequest request(QRestRequest::POST, "/upload", QRestBody<QByteArray>("first", "ONE", "text/one"),
                         QRestJsonBody<QStringList>("second", QStringList{QStringLiteral("TWO")}));
    QNetworkRequest network;
    request.toRequest(client, network);
    // A named part added later goes behind the others.
    request.setBody(QByteArray("third"), {{"Content-Disposition", "form-data; name=\"third\""}},
                    QByteArray("THREE"));
    QVERIFY(request.headers().isEmpty());

    // Part headers stay with their parts.
    QVERIFY(!network.hasRawHeader("Content-Type"));
    QVERIFY(!network.hasRawHeader("Content-Disposition"));
    auto *multiPart = request.body().value<QHttpMultiPart *>();
    QVERIFY(multiPart);
    QVERIFY(!multiPart->parent());

    const QByteArray wire = wireBody(request.body());
    const qsizetype third = wire.indexOf("form-data; name=\"third\"\r\n\r\nTHREE");
    const qsizetype first = wire.indexOf("Content-Type: text/one\r\n\r\nONE");
    const qsizetype second = wire.indexOf("Content-Type: application/json\r\n\r\n[\"TWO\"]");
    QVERIFY2(first >= 0 && second > first && third > second, wire.constData());
    QCOMPARE(wire.count(multiPart->boundary()), 4);
}

void tst_QRestRequest::namedDeviceBody()
{
    QBuffer device;
    device.setData("FILE");
    device.setProperty("Content-Disposition", QByteArray("form-data; name=\"file\""));
    QRestClient client("");
    QRestRequest request(QRestRequest::POST, "/", QRestBody<QIODevice *>("file", &device));
    QNetworkRequest network;
    request.toRequest(client, network);
    QVERIFY(request.headers().isEmpty());
    QVERIFY(device.open(QIODevice::ReadOnly));
    const QByteArray wire = wireBody(request.body());
    QVERIFY2(wire.contains("Content-Disposition: form-data; name=\"file\"\r\n\r\nFILE"), wire.constData());
}

void tst_QRestRequest::namedPartOnPlainBodyIsRefused()
{
    QRestClient client("");
    QRestRequest request(QRestRequest::POST, "/", QRestJsonBody<int>(1), QRestBody<QByteArray>("part", "P"));
    QTest::ignoreMessage(QtWarningMsg, "QRestRequest: body part \"part\" refused: the request already has a plain body");
    QNetworkRequest network;
    request.toRequest(client, network);
    QCOMPARE(request.body(), QVariant(QByteArray("1")));
    QCOMPARE(network.rawHeader("Content-Type"), QByteArray("application/json"));
}

void tst_QRestRequest::multipartLifetime_data()
{
    QTest::addColumn<bool>("copied");
    QTest::addColumn<bool>("adopted");
    QTest::addColumn<bool>("replaced");

    QTest::newRow("never sent") << false << false << false;
    QTest::newRow("copied") << true << false << false;
    QTest::newRow("adopted by a reply") << false << true << false;
    QTest::newRow("replaced by a plain body") << false << false << true;
}

void tst_QRestRequest::multipartLifetime()
{
    QFETCH(bool, copied);
    QFETCH(bool, adopted);
    QFETCH(bool, replaced);

    QPointer<QHttpMultiPart> multiPart;
    QObject reply;
    std::optional<QRestRequest> copy;
    {
        QRestRequest request(QRestRequest::POST, "/");
        request.setBody(QByteArray("part"), {}, QByteArray("P"));
        multiPart = request.body().value<QHttpMultiPart *>();
        QVERIFY(multiPart);
        if (copied)
            copy.emplace(request);
        if (adopted)
            multiPart->setParent(&reply);
        if (replaced) {
            request.setBody(QByteArray("plain"));
            QVERIFY(multiPart);
        }
    }
    QCOMPARE(multiPart.isNull(), !copied && !adopted);
    copy.reset();
    QCOMPARE(multiPart.isNull(), !adopted);
    if (adopted) {
        delete multiPart;
        QVERIFY(multiPart.isNull());
    }
}

void tst_QRestRequest::nullBodySetsNothing()
{
    QRestClient client("");
    NullBody body;
    QRestRequest request(QRestRequest::POST, "/");
    request.addArgument(&body);
    QNetworkRequest network;
    request.toRequest(client, network);
    QVERIFY(!request.body().isValid());
    QVERIFY(request.headers().isEmpty());
    QVERIFY(!network.hasRawHeader("X-Null"));
}

void tst_QRestRequest::jsonBodyUsesClientCodec()
{
    QRestClient client("http://h.example");
    client.json().serializer()->setEnumAsString(true);
    QRestRequest request(QRestRequest::PUT, "/fruit", QRestJsonBody<Fruit>(Fruit{QStringLiteral("lime"), Fruit::Green}));
    QNetworkRequest network;
    request.toRequest(client, network);
    QCOMPARE(request.body(), QVariant(QByteArray(R"({"colour":"Green","name":"lime"})")));
    QCOMPARE(network.rawHeader("Content-Type"), QByteArray("application/json"));
    QCOMPARE(network.header(QNetworkRequest::ContentTypeHeader), QVariant(QStringLiteral("application/json")));
}

void tst_QRestRequest::toRequestTwice()
{
    QRestClient client("http://h.example/api");
    client.setBaseHeader("Accept", "application/json");
    CountingArg counting;
    QRestRequest request(QRestRequest::POST, "/users/{id}", QRestPath<int>("id", 7), QRestQuery<int>("page", 1),
                         QRestBody<QByteArray>("a", "A"));
    request.addArgument(&counting);

    QNetworkRequest first;
    request.toRequest(client, first);
    QVERIFY(request.args().isEmpty());
    QNetworkRequest second;
    request.toRequest(client, second);

    QCOMPARE(counting.applied, 1);
    QCOMPARE(second.url(), first.url());
    QCOMPARE(second.url(), QUrl("http://h.example/api/users/7?page=1"));
    QCOMPARE(second.rawHeaderList(), first.rawHeaderList());
    QCOMPARE(second.rawHeader("X-Counted"), QByteArray("1"));
    QCOMPARE(second.attribute(QNetworkRequest::Attribute(1023)), QVariant(QStringLiteral("/api/users/<redacted>")));
    QVERIFY(wireBody(request.body()).count("\r\n\r\nA") == 1);
}

void tst_QRestRequest::typedArgumentsOutliveTheirScope()
{
    QRestClient client("http://h.example");
    std::optional<QRestRequest> original(makeTypedRequest());
    QCOMPARE(original->args().size(), 4);
    QRestRequest copy = *original;
    QRestRequest moved = std::move(*original);
    original.reset();

    for (QRestRequest *request : {&copy, &moved}) {
        QNetworkRequest network;
        request->toRequest(client, network);
        QCOMPARE(network.url(), QUrl("http://h.example/users/42?page=2"));
        QCOMPARE(network.rawHeader("X-Trace"), QByteArray("on"));
        QCOMPARE(request->body(), QVariant(QByteArray(R"(["a"])")));
    }

    QRestRequest later(QRestRequest::GET, "/items");
    later.addArgument(QRestQuery<QString>("q", QStringLiteral("pear")));
    QRestRequest laterCopy = later;
    later = QRestRequest(QRestRequest::GET, "/other");
    QNetworkRequest network;
    laterCopy.toRequest(client, network);
    QCOMPARE(network.url(), QUrl("http://h.example/items?q=pear"));
}

void tst_QRestRequest::rawArgumentIsNotOwned()
{
    auto *counting = new CountingArg;
    {
        QRestRequest request(QRestRequest::GET, "/");
        request.addArgument(counting);
        QCOMPARE(request.args(), QList<QRestArg *>{counting});
    }
    QCOMPARE(counting->applied, 0); // still alive: ASan would report a use after free here
    delete counting;
}

void tst_QRestRequest::failingBodyKeepsRemainingArguments()
{
    QRestClient client("http://h.example");
    QRestRequest request(QRestRequest::POST, "/users/{id}", QRestPath<int>("id", 7), QRestJsonBody<Opaque>(Opaque{}),
                         QRestQuery<int>("page", 1));
    QNetworkRequest network;
    QVERIFY_THROWS_EXCEPTION(QJsonSerializationException, request.toRequest(client, network));
    QCOMPARE(request.args().size(), 2);
    QCOMPARE(request.url().path(), QStringLiteral("/users/7"));
    QVERIFY_THROWS_EXCEPTION(QJsonSerializationException, request.toRequest(client, network));
    QCOMPARE(request.args().size(), 2);
}

void tst_QRestRequest::argumentText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("int") << PalomerPrivate::argumentText(-12) << "-12";
    QTest::newRow("qulonglong") << PalomerPrivate::argumentText(Q_UINT64_C(18446744073709551615))
                                << "18446744073709551615";
    QTest::newRow("double") << PalomerPrivate::argumentText(0.1) << "0.1";
    QTest::newRow("bool") << PalomerPrivate::argumentText(false) << "false";
    QTest::newRow("enum") << PalomerPrivate::argumentText(Fruit::Green) << "1";
    QTest::newRow("byte array") << PalomerPrivate::argumentText(QByteArray("żółw")) << "żółw";
    QTest::newRow("null byte array") << PalomerPrivate::argumentText(QByteArray()) << QString();
    QTest::newRow("empty optional") << PalomerPrivate::argumentText(std::optional<int>()) << QString();
    QTest::newRow("optional") << PalomerPrivate::argumentText(std::optional<int>(3)) << "3";
    QTest::newRow("date") << PalomerPrivate::argumentText(QDate(2026, 1, 2)) << "2026-01-02";
    QTest::newRow("invalid variant") << PalomerPrivate::argumentText(QVariant()) << QString();
}

void tst_QRestRequest::argumentText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
    QCOMPARE(text.isNull(), expected.isNull());
}

QTEST_GUILESS_MAIN(tst_QRestRequest)
#include "tst_qrestrequest.moc"
