// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "apiserver_p.h"
#include "interceptortestutil_p.h"
#include "outcome_p.h"

#include <qjsondeserializationexception.h>
#include <qrestclient.h>
#include <qrestexception.h>
#include <qrestfunction.h>
#include <qrestretryinterceptor.h>
#include <qrestservice.h>
#include <qresttimeoutinterceptor.h>

#include <QtCore/qbuffer.h>
#include <QtCore/qpointer.h>
#include <QtCore/qprocess.h>
#include <QtTest/qtest.h>

#include <memory>
#include <stdexcept>

// Exercises a declared REST service, UserApi, against an ApiServer in the same process, with User
// as the gadget that travels as JSON. A call starts either typed, through a function member, or by
// name through invoke(); it passes the function's own interceptors, then the service's, and ends
// in the client. The reply is converted to the declared result type, and settle() reduces the
// promise to an Outcome with the value or the error. The tests then compare that Outcome and the
// server's list of received requests. Those that look at tables or chains alone send nothing and
// use a placeholder address.
class User
{
    // The properties are what the JSON conversion sees through the meta-object, and their names
    // are the keys: id 0 and name "Ada" become {"id":0,"name":"Ada"}.
    Q_GADGET
    Q_PROPERTY(int id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)

public:
    // The initial value is visible in results: jsonFlags() expects 0 when the reply has null for
    // the id.
    int id = 0;
    QString name;
    // QCOMPARE needs it for User and for QList<User>.
    friend bool operator==(const User &a, const User &b) { return a.id == b.id && a.name == b.name; }
};

namespace {

// A named array rather than repeated literals, because removeHeader() matches a name by its
// address. Setting and removing through this one array uses the same pointer throughout.
const char traceHeader[] = "X-Trace";

// The function members register themselves with this, which works in their initializers because
// the QRestService base is constructed before them. The first name after the path is the one for
// invoke(); the names after it belong to the arguments, in order.
class UserApi : public QRestService
{
public:
    explicit UserApi(const QByteArray &baseUrl)
        : QRestService(baseUrl.constData())
    {
    }

    // The argument wrappers say where a value goes. QRestPath fills the placeholder of the same
    // name, so getUser(7) asks for /users/7.
    QRestFunction<User(QRestPath<int>)> getUser{this, QRestRequest::GET, "/users/{id}", "getUser", "id"};
    // Two arguments take two names: "name" becomes the query key, and traceHeader the header that
    // carries the second value.
    QRestFunction<QList<User>(QRestQuery<QString>, QRestHeader<QByteArray>)> find{
            this, QRestRequest::GET, "/users", "find", "name", traceHeader};
    // The body argument has no name, as the whole object is the request's content.
    QRestFunction<User(QRestJsonBody<User>)> create{this, QRestRequest::POST, "/users", "create"};
    QRestFunction<void(QRestPath<int>)> remove{this, QRestRequest::DELETE, "/users/{id}", "remove", "id"};
    // Same path as getUser, but with QByteArray as result the reply's bytes are passed on
    // undecoded.
    QRestFunction<QByteArray(QRestPath<QString>)> raw{this, QRestRequest::GET, "/users/{id}", "raw", "id"};
    QRestFunction<User()> flaky{this, QRestRequest::GET, "/flaky", "flaky"};
    QRestFunction<User()> slow{this, QRestRequest::GET, "/slow", "slow"};
    // The content goes into the caller's device, so the promise itself carries no value.
    QRestFunction<void(QRestPath<int>, QRestResponseBody<QBuffer>)> download{
            this, QRestRequest::GET, "/users/{id}", "download", "id"};

    using QRestService::setJsonFlags;
};

// A declared function without typed declaration, with prepare() in reach.
class PlainFunction : public QRestService::FunctionBase
{
public:
    // Without a name the function is not registered, so it can be reached through the object but
    // not through the service's invoke().
    PlainFunction(QRestService *service, const char *path)
        : FunctionBase(service, QRestRequest::GET, path)
    {
    }
    // Registers under name with the given invoker, which may be null; functionWithoutInvoker()
    // uses that.
    PlainFunction(QRestService *service, const char *path, const char *name, Invoker invoker)
        : FunctionBase(service, QRestRequest::GET, path, name, invoker)
    {
    }
    using FunctionBase::prepare;
};

User user(int id, const QString &name)
{
    User result;
    result.id = id;
    result.name = name;
    return result;
}

// Lists the chain by the classes' runtime names, in the order of interceptors(), which starts with
// the client.
QByteArrayList classNames(QRestClient *client)
{
    QByteArrayList names;
    for (QRestInterceptor *element : client->interceptors())
        names.append(element->metaObject()->className());
    return names;
}

} // namespace

class tst_QRestService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newServiceChain();
    void callOrder();
    void functionNotFound_data();
    void functionNotFound();
    void laterRegistrationWins();
    void copiesAndMoves();
    void noTimeout_data();
    void noTimeout();
    void retryCount_data();
    void retryCount();
    void prepareReplacesHeader();
    void removeHeaderByPointer();
    void functionWithoutInvoker();

    void typedRequests_data();
    void typedRequests();
    void typedResults();
    void responseDevice();
    void byNameArguments_data();
    void byNameArguments();
    void malformedReply_data();
    void malformedReply();
    void jsonFlags();
    void serviceDestroyedDuringCall();

    void example();
};

// Checks what a service has before anything is added, and how additions link up. The list runs
// from the client outwards, while next() leads the other way, back to the client. No call is made,
// so the address is not contacted.
void tst_QRestService::newServiceChain()
{
    UserApi api("http://127.0.0.1:1");
    QVERIFY(api.client());
    QCOMPARE(api.client()->parent(), &api);
    QCOMPARE(classNames(api.client()),
             QByteArrayList({"QRestClient", "QRestTimeoutInterceptor", "QRestRetryInterceptor"}));
    QList<QByteArray> log;
    auto *a = new Recorder("a", &log);
    auto *b = new Recorder("b", &log);
    api.addInterceptor(a);
    api.addInterceptor(b);
    // Adding an interceptor to the service hands it to the client as parent, which is why the two
    // are created with new and not deleted here.
    QCOMPARE(a->parent(), api.client());
    const QList<QRestInterceptor *> chain = api.client()->interceptors();
    // Three elements are there from the start, so a and b land at positions 3 and 4.
    QCOMPARE(chain.size(), 5);
    QCOMPARE(chain.at(3), a);
    QCOMPARE(chain.at(4), b);
    // b, a, retry, time-out, client.
    QCOMPARE(b->next(), a);
    QCOMPARE(a->next(), chain.at(2));
    QCOMPARE(chain.at(2)->next(), chain.at(1));
    QCOMPARE(chain.at(1)->next(), api.client());
}

// The interceptor added last runs first, and the function's own run before the service's, hence y,
// x, b, a. Three calls in a row show that a call leaves no extra interceptors behind for the next.
void tst_QRestService::callOrder()
{
    ApiServer server;
    UserApi api(server.baseUrl());
    QList<QByteArray> log;
    api.addInterceptor(new Recorder("a", &log));
    api.addInterceptor(new Recorder("b", &log));
    Recorder x("x", &log);
    Recorder y("y", &log);
    api.getUser.addInterceptor(&x);
    api.getUser.addInterceptor(&y);
    // A function does not take ownership, in contrast to the service: x and y have no parent and
    // stay the caller's, here on the stack.
    QCOMPARE(x.parent(), nullptr);

    for (int call = 0; call < 3; ++call) {
        log.clear();
        const Outcome settled = settle(api.getUser(call));
        QVERIFY2(settled.fulfilled, settled.what.constData());
        QCOMPARE(log, QList<QByteArray>({"y", "x", "b", "a"}));
    }
    // Another function has no per-function interceptors.
    log.clear();
    QVERIFY(settle(api.flaky()).fulfilled);
    QCOMPARE(log, QList<QByteArray>({"b", "a"}));
    // Three calls of getUser and one of flaky.
    QCOMPARE(server.received.size(), 4);
}

void tst_QRestService::functionNotFound_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("unknown") << QByteArray("getUsers");
    QTest::newRow("case differs") << QByteArray("GetUser");
    QTest::newRow("empty") << QByteArray();
}

// An unknown name gives a rejected promise, not a thrown exception, and nothing is sent. The
// lookup is exact: "GetUser" does not find "getUser".
void tst_QRestService::functionNotFound()
{
    QFETCH(QByteArray, name);
    ApiServer server;
    UserApi api(server.baseUrl());
    const Outcome settled = settle(api.invoke(name, 7));
    QVERIFY(!settled.fulfilled);
    QCOMPARE(settled.errorType, QByteArray("std::runtime_error"));
    QCOMPARE(settled.what, QByteArray("function not found"));
    QVERIFY(server.received.isEmpty());
}

// Registering a name twice is allowed, and invoke() then uses the later function: the request goes
// to /users/2, not /users/1.
void tst_QRestService::laterRegistrationWins()
{
    ApiServer server;
    UserApi api(server.baseUrl());
    const QRestFunction<User()> first{&api, QRestRequest::GET, "/users/1", "same"};
    const QRestFunction<User()> second{&api, QRestRequest::GET, "/users/2", "same"};
    // The empty braces give an invalid QVariant, which suits a function without arguments.
    const Outcome settled = settle(api.invoke("same", {}));
    QVERIFY2(settled.fulfilled, settled.what.constData());
    QCOMPARE(settled.value.value<User>(), user(2, QStringLiteral("user2")));
    QCOMPARE(server.received.size(), 1);
    QCOMPARE(server.received.at(0).target, QByteArray("/users/2"));
}

// A copy or move has its own tables of headers and attributes but does not register. A lookup by
// name therefore stays with the object that was declared with the service.
void tst_QRestService::copiesAndMoves()
{
    ApiServer server;
    UserApi api(server.baseUrl());
    api.getUser.setHeader(traceHeader, "original");
    // Stored as attributes, so the comparison of the two attribute tables below has something to
    // compare.
    api.getUser.setRetry(1, 10);

    QRestFunction<User(QRestPath<int>)> copy = api.getUser;
    QCOMPARE(copy.headers(), api.getUser.headers());
    QCOMPARE(copy.attributes(), api.getUser.attributes());
    copy.setHeader(traceHeader, "copy");
    copy.setTimeout(100);
    QCOMPARE(api.getUser.headers().value(traceHeader), QByteArray("original"));
    // The copy's time-out went into the copy's table and must not show up in the original.
    QVERIFY(!api.getUser.attributes().contains(QRestRequest::Timeout));

    // The copy answers typed calls with its own headers; by name the original answers.
    QVERIFY(settle(copy(3)).fulfilled);
    // Goes by name, so it has to carry "original" although the copy was changed after it was made.
    QVERIFY(settle(api.invoke("getUser", 4)).fulfilled);
    QCOMPARE(server.received.size(), 2);
    QCOMPARE(server.received.at(0).headers.value("x-trace"), QByteArray("copy"));
    QCOMPARE(server.received.at(1).headers.value("x-trace"), QByteArray("original"));

    // A move takes the tables over and leaves the source's empty, registering nothing.
    QRestFunction<User(QRestPath<int>)> moved = std::move(copy);
    QCOMPARE(moved.headers().value(traceHeader), QByteArray("copy"));
    // Reads the source after the move on purpose: its empty tables are part of the promised
    // behaviour.
    QVERIFY(copy.headers().isEmpty());
    QVERIFY(copy.attributes().isEmpty());
    QVERIFY(settle(api.invoke("getUser", 5)).fulfilled);
    // Index 2 is the third request. The move, like the copy, has not changed which function
    // answers to the name.
    QCOMPARE(server.received.at(2).headers.value("x-trace"), QByteArray("original"));

    // The moved-from object can be assigned again and then has the original's tables, not the
    // "copy" value it held before.
    copy = api.getUser;
    QCOMPARE(copy.headers().value(traceHeader), QByteArray("original"));
}

void tst_QRestService::noTimeout_data()
{
    QTest::addColumn<bool>("setZero");
    QTest::newRow("interceptor's default") << false;
    QTest::newRow("setTimeout(0)") << true;
}

// The server answers after 300 ms while the interceptor's default is 50 ms, so the call times out
// unless the function itself says otherwise. A time-out of 0 means no limit.
void tst_QRestService::noTimeout()
{
    QFETCH(bool, setZero);
    ApiServer server;
    server.delayMs = 300;
    UserApi api(server.baseUrl());
    // Finds the interceptor by its class and changes the default for the whole service, so a
    // function without a time-out of its own uses 50 ms.
    api.client()->interceptor(QRestTimeoutInterceptor::staticMetaObject)->setProperty("timeout", 50);
    if (setZero) {
        api.slow.setTimeout(0);
        // The 0 has to be stored as a value. If setTimeout(0) merely removed the attribute, the
        // interceptor's 50 ms would apply again.
        QCOMPARE(api.slow.attributes().value(QRestRequest::Timeout), QVariant(0));
    }
    const Outcome settled = settle(api.slow());
    if (setZero) {
        QVERIFY2(settled.fulfilled, settled.what.constData());
        QCOMPARE(settled.value.value<User>(), user(0, QStringLiteral("slow")));
    } else {
        QVERIFY(!settled.fulfilled);
        QCOMPARE(settled.code, int(QNetworkReply::ProxyTimeoutError));
    }
}

// times counts the repeats, not the sends: with 2 repeats a failing call goes out 1 + 2 = 3 times.
// The 10 failures are more than any row can use up, while a single failure lets the second send
// succeed.
void tst_QRestService::retryCount_data()
{
    QTest::addColumn<int>("times");
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("sends");
    QTest::addColumn<bool>("fulfilled");
    QTest::newRow("setRetry(0, 500), failing") << 0 << 10 << 1 << false;
    QTest::newRow("setRetry(2, 10), failing") << 2 << 10 << 3 << false;
    QTest::newRow("setRetry(2, 10), second send works") << 2 << 1 << 2 << true;
}

void tst_QRestService::retryCount()
{
    QFETCH(int, times);
    QFETCH(int, failures);
    QFETCH(int, sends);
    QFETCH(bool, fulfilled);
    ApiServer server;
    server.failures = failures;
    UserApi api(server.baseUrl());
    // With no repeats the interval of 500 must have no effect, and one send is expected.
    api.flaky.setRetry(times, times == 0 ? 500 : 10);
    const Outcome settled = settle(api.flaky());
    QCOMPARE(settled.fulfilled, fulfilled);
    // Once the repeats are used up, the caller gets the server's error as for a call without
    // retry.
    if (!fulfilled) {
        QCOMPARE(settled.errorType, QByteArray("QRestException"));
        QCOMPARE(settled.code, int(QNetworkReply::InternalServerError));
    }
    QCOMPARE(server.received.size(), sends);
}

// prepare() merges the function's tables into a request, and the function wins where both have an
// entry. X-Trace changes from "request" to "function" and the time-out from 5 to 300, while Accept
// and the retry count of 7 stay.
void tst_QRestService::prepareReplacesHeader()
{
    UserApi api("http://127.0.0.1:1");
    PlainFunction function(&api, "/x");
    function.setHeader(traceHeader, "function");
    function.setTimeout(300);
    QRestRequest request(QRestRequest::GET, "/x");
    request.setHeader(traceHeader, "request");
    request.setHeader("Accept", "text/plain");
    request.setAttribute(QRestRequest::Timeout, 5);
    request.setAttribute(QRestRequest::RetryTimes, 7);
    function.prepare(request);
    // Two headers, not three: X-Trace was replaced, not added a second time.
    QCOMPARE(request.headers().size(), 2);
    QCOMPARE(request.headers().value(traceHeader), QByteArray("function"));
    QCOMPARE(request.attributes().value(QRestRequest::Timeout), QVariant(300));
    QCOMPARE(request.attributes().value(QRestRequest::RetryTimes), QVariant(7));
}

// removeHeader() compares addresses, not text, so a caller must pass the pointer used in
// setHeader().
void tst_QRestService::removeHeaderByPointer()
{
    UserApi api("http://127.0.0.1:1");
    PlainFunction function(&api, "/x");
    // QByteArray copies the characters, which gives the same text at another address. The next
    // line makes sure of that, since the test would prove nothing otherwise.
    const QByteArray sameText(traceHeader);
    QVERIFY(sameText.constData() != traceHeader);
    function.setHeader(traceHeader, "1");
    function.removeHeader(sameText.constData());
    QCOMPARE(function.headers().value(traceHeader), QByteArray("1"));
    function.removeHeader(traceHeader);
    QVERIFY(function.headers().isEmpty());
    // Removing a header that is no longer there does nothing.
    function.removeHeader(traceHeader);
    QVERIFY(function.headers().isEmpty());
}

// Covers both ways to a function that has no invoker: directly on an unregistered object, and by a
// registered name. Both reject the promise instead of calling through a null pointer.
void tst_QRestService::functionWithoutInvoker()
{
    UserApi api("http://127.0.0.1:1");
    PlainFunction unregistered(&api, "/x");
    PlainFunction registered(&api, "/x", "plain", nullptr);
    for (const Outcome &settled : {settle(unregistered.invoke(1)), settle(api.invoke("plain", 1))}) {
        QVERIFY(!settled.fulfilled);
        QCOMPARE(settled.errorType, QByteArray("std::runtime_error"));
    }
}

// A function with one argument takes the value itself as arg; one with several takes a
// QVariantList in the order of the signature.
void tst_QRestService::typedRequests_data()
{
    QTest::addColumn<QByteArray>("function");
    QTest::addColumn<QVariant>("arg");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("trace");

    QTest::newRow("path") << QByteArray("getUser") << QVariant(7) << QByteArray("GET") << QByteArray("/users/7")
                          << QByteArray() << QByteArray();
    QTest::newRow("path text, encoded") << QByteArray("raw") << QVariant(QStringLiteral("a b"))
                                        << QByteArray("GET") << QByteArray("/users/a%20b") << QByteArray()
                                        << QByteArray();
    // The text is percent-encoded: the space becomes %20 and the ampersand %26, which would
    // otherwise start another query item.
    QTest::newRow("query and header")
            << QByteArray("find") << QVariant(QVariantList{QStringLiteral("Ada & Bob"), QByteArray("on")})
            << QByteArray("GET") << QByteArray("/users?name=Ada%20%26%20Bob") << QByteArray() << QByteArray("on");
    // Invalid values leave the query item and the header out altogether, so the target is /users
    // without "?name=".
    QTest::newRow("null query and header")
            << QByteArray("find") << QVariant(QVariantList{QVariant(), QVariant()}) << QByteArray("GET")
            << QByteArray("/users") << QByteArray() << QByteArray();
    QTest::newRow("JSON body") << QByteArray("create") << QVariant::fromValue(user(0, QStringLiteral("Ada")))
                               << QByteArray("POST") << QByteArray("/users")
                               << QByteArray(R"({"id":0,"name":"Ada"})") << QByteArray();
    // The text "12" is converted to the declared int before it goes into the path.
    QTest::newRow("delete") << QByteArray("remove") << QVariant(QStringLiteral("12")) << QByteArray("DELETE")
                            << QByteArray("/users/12") << QByteArray() << QByteArray();
}

void tst_QRestService::typedRequests()
{
    QFETCH(QByteArray, function);
    QFETCH(QVariant, arg);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, trace);

    ApiServer server;
    UserApi api(server.baseUrl());
    const Outcome settled = settle(api.invoke(function, arg));
    QVERIFY2(settled.fulfilled, settled.what.constData());
    QCOMPARE(server.received.size(), 1);
    const ApiServer::Request &sent = server.received.at(0);
    QCOMPARE(sent.method, method);
    QCOMPARE(sent.target, target);
    QCOMPARE(sent.body, body);
    // The server keeps header names in lower case. A missing header reads as an empty value, which
    // matches the rows that expect no trace.
    QCOMPARE(sent.headers.value("x-trace"), trace);
    // Content-Type goes with a body: present for the JSON row, absent for the rows without
    // content.
    QCOMPARE(sent.headers.contains("content-type"), !body.isEmpty());
    if (!body.isEmpty())
        QCOMPARE(sent.headers.value("content-type"), QByteArray("application/json"));
}

// Checks the results first as typed values and then by name, as QVariants. In the typed part a
// rejected call would leave the local at its initial value, so the comparison after it fails.
void tst_QRestService::typedResults()
{
    ApiServer server;
    UserApi api(server.baseUrl());

    User got;
    // wait() returns after the handler has run, so the handler may write to a local by reference.
    api.getUser(7).then([&](const User &value) { got = value; }).wait();
    QCOMPARE(got, user(7, QStringLiteral("user7")));

    QList<User> found;
    api.find(QStringLiteral("Ada"), "x").then([&](const QList<User> &value) { found = value; }).wait();
    QCOMPARE(found, QList<User>({user(1, QStringLiteral("Ada")), user(2, QStringLiteral("Ada"))}));

    User created;
    api.create(user(0, QStringLiteral("Bob"))).then([&](const User &value) { created = value; }).wait();
    // The id of 100 comes from the server; the object sent had 0.
    QCOMPARE(created, user(100, QStringLiteral("Bob")));

    QByteArray raw;
    api.raw(QStringLiteral("3")).then([&](const QByteArray &value) { raw = value; }).wait();
    QCOMPARE(raw, QByteArray(R"({"id":3,"name":"user3"})"));

    bool removed = false;
    api.remove(3).then([&] { removed = true; }).wait();
    QVERIFY(removed);

    // By name the results come as QVariants of the same types.
    Outcome settled = settle(api.invoke("find", QVariantList{QStringLiteral("Cy"), QVariant()}));
    QVERIFY(settled.fulfilled);
    QCOMPARE(settled.value.value<QList<User>>().value(1), user(2, QStringLiteral("Cy")));
    settled = settle(api.invoke("remove", 3));
    QVERIFY(settled.fulfilled);
    // A function that returns void gives an invalid QVariant, while fulfilled tells that it
    // succeeded.
    QVERIFY(!settled.value.isValid());
    settled = settle(api.invoke("raw", QStringLiteral("4")));
    QCOMPARE(settled.value, QVariant(QByteArray(R"({"id":4,"name":"user4"})")));

    // A failed call rejects with the client's exception.
    settled = settle(api.invoke("flaky", {}));
    QVERIFY(settled.fulfilled);
    // Repeats are switched off first, so the one failure set on the next line reaches the caller
    // instead of being hidden by a second send.
    api.flaky.setRetry(0, 0);
    server.failures = 1;
    settled = settle(api.flaky());
    QCOMPARE(settled.errorType, QByteArray("QRestException"));
    QCOMPARE(settled.code, int(QNetworkReply::InternalServerError));
}

// The device is handed over closed and is closed again afterwards, so the call opens and closes it
// itself. The content is read through data(), which needs no open buffer.
void tst_QRestService::responseDevice()
{
    ApiServer server;
    UserApi api(server.baseUrl());
    QBuffer buffer;
    QVERIFY(settle(api.download(5, &buffer)).fulfilled);
    QCOMPARE(buffer.data(), QByteArray(R"({"id":5,"name":"user5"})"));
    QVERIFY(!buffer.isOpen());

    QBuffer byName;
    // By name the device goes as a pointer inside a QVariant, in second place as in the signature.
    // The caller keeps the buffer alive until the call has settled.
    QVERIFY(settle(api.invoke("download", QVariantList{6, QVariant::fromValue(&byName)})).fulfilled);
    QCOMPARE(byName.data(), QByteArray(R"({"id":6,"name":"user6"})"));
}

// Covers wrong types and wrong counts. The invalid value is refused for getUser's int, while find
// accepts invalid values for its query and header and leaves them out.
void tst_QRestService::byNameArguments_data()
{
    QTest::addColumn<QByteArray>("function");
    QTest::addColumn<QVariant>("arg");
    QTest::newRow("text that is no number") << QByteArray("getUser") << QVariant(QStringLiteral("seven"));
    QTest::newRow("no value for a number") << QByteArray("getUser") << QVariant();
    QTest::newRow("no list for two arguments") << QByteArray("find") << QVariant(QStringLiteral("Ada"));
    QTest::newRow("list too short") << QByteArray("find") << QVariant(QVariantList{QStringLiteral("Ada")});
    QTest::newRow("list too long") << QByteArray("find") << QVariant(QVariantList{1, 2, 3});
    QTest::newRow("a number for a gadget body") << QByteArray("create") << QVariant(3);
}

// Arguments are checked before anything is sent, and std::invalid_argument sets this apart from
// the std::runtime_error for an unknown name.
void tst_QRestService::byNameArguments()
{
    QFETCH(QByteArray, function);
    QFETCH(QVariant, arg);
    ApiServer server;
    UserApi api(server.baseUrl());
    const Outcome settled = settle(api.invoke(function, arg));
    QVERIFY(!settled.fulfilled);
    QCOMPARE(settled.errorType, QByteArray("std::invalid_argument"));
    QVERIFY(server.received.isEmpty());
}

void tst_QRestService::malformedReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("byName");
    QTest::newRow("cut short") << QByteArray(R"({"id":1,"na)") << false;
    QTest::newRow("cut short, by name") << QByteArray(R"({"id":1,"na)") << true;
    QTest::newRow("not JSON") << QByteArray("<html>oops</html>") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("array for a gadget") << QByteArray("[1,2]") << false;
    QTest::newRow("array for a gadget, by name") << QByteArray("[1,2]") << true;
    // 100000 open brackets have to end in the same exception as other bad JSON, not in a recursion
    // that exhausts the stack.
    QTest::newRow("deep nesting") << QByteArray(100000, '[') << false;
}

void tst_QRestService::malformedReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, byName);
    ApiServer server;
    // Replaces the server's usual answers. The status is 200, so the error can come from decoding
    // the body and not from HTTP. The lambda holds its own copy of reply.
    server.router = [reply](const ApiServer::Request &) { return ApiServer::Response{200, reply}; };
    UserApi api(server.baseUrl());
    const Outcome settled = byName ? settle(api.invoke("getUser", 1)) : settle(api.getUser(1));
    QVERIFY(!settled.fulfilled);
    QCOMPARE(settled.errorType, QByteArray("QJsonDeserializationException"));
}

// The same reply, with null for an int, is refused by default and accepted once the flag is set;
// the id then has the default value of 0. The flag applies to calls made after it was set, also on
// a service already in use.
void tst_QRestService::jsonFlags()
{
    ApiServer server;
    server.router = [](const ApiServer::Request &) { return ApiServer::Response{200, R"({"id":null,"name":"n"})"}; };
    UserApi api(server.baseUrl());
    QCOMPARE(settle(api.getUser(1)).errorType, QByteArray("QJsonDeserializationException"));
    api.setJsonFlags(QRestJson::AllowDefaultNull);
    const Outcome settled = settle(api.getUser(1));
    QVERIFY2(settled.fulfilled, settled.what.constData());
    QCOMPARE(settled.value.value<User>(), user(0, QStringLiteral("n")));
}

// Deletes the service while its call is on the way. The promise outlives the service and must stay
// pending.
void tst_QRestService::serviceDestroyedDuringCall()
{
    ApiServer server;
    // Leaves 50 ms between the arrival of the request and its answer, in which the service can be
    // deleted.
    server.delayMs = 50;
    auto *api = new UserApi(server.baseUrl());
    const QtPromise::QPromise<User> pending = api->slow();
    // Waits until the request has arrived. Before that there might be no open connection whose
    // closing could be observed.
    QTRY_COMPARE(server.received.size(), 1);
    // findChild() searches the whole tree below the client, so it finds the reply although that is
    // a child of the manager.
    QPointer<QNetworkReply> reply = api->client()->findChild<QNetworkReply *>();
    QVERIFY(reply);
    delete api;
    // The reply dies with the client and its connection closes; the call neither settles nor
    // touches what is gone.
    QVERIFY(reply.isNull());
    QTRY_COMPARE(server.openConnections(), 0);
    // Lets handlers that are already queued run first. Without it the promise could still be
    // pending just because nothing had been delivered yet.
    QVERIFY(runQueuedContinuations());
    QVERIFY(pending.isPending());
}

// Runs the example program as a separate process against this test's server and judges it by its
// output, its exit code and the requests it made. It is skipped unless the build defines the path
// of the program.
void tst_QRestService::example()
{
#ifndef PALOMER_EXAMPLE
    QSKIP("the example is not built");
#else
    ApiServer server;
    // One failure makes the example's flaky call repeat, which produces the retry event looked for
    // in the output.
    server.failures = 1;
    QProcess example;
    // Puts both output channels into one text, so the checks work whichever channel a line was
    // written to.
    example.setProcessChannelMode(QProcess::MergedChannels);
    example.start(QStringLiteral(PALOMER_EXAMPLE), {QString::fromUtf8(server.baseUrl())});
    QVERIFY2(example.waitForStarted(), qPrintable(example.errorString()));
    // The server answers from this thread's event loop while the example runs.
    QTRY_VERIFY_WITH_TIMEOUT(example.state() == QProcess::NotRunning, 30000);
    const QByteArray output = example.readAll();
    qInfo().noquote() << output.trimmed();
    // The exit status comes first, because the exit code has a meaning only if the process did not
    // crash. The output serves as the failure message.
    QVERIFY2(example.exitStatus() == QProcess::NormalExit && example.exitCode() == 0, output.constData());
    QVERIFY2(output.contains("user 7: user7"), output.constData());
    QVERIFY2(output.contains("created: 100 Ada"), output.constData());
    QVERIFY2(output.contains("event=retry_started"), output.constData());
    QVERIFY2(output.contains("flaky: flaky"), output.constData());
    // One request for the user, one to create, and two for flaky: the failed send and its repeat.
    QCOMPARE(server.received.size(), 4);
    QCOMPARE(server.received.at(1).method, QByteArray("POST"));
    QCOMPARE(server.received.at(1).body, QByteArray(R"({"id":0,"name":"Ada"})"));
#endif
}

// No display is needed, but the QCoreApplication is: server, client and process all rely on its
// event loop.
QTEST_GUILESS_MAIN(tst_QRestService)
#include "tst_qrestservice.moc"
