// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include <QtPromise>

#include <QtTest>

#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

// QtCore has a QPromise of its own in the global namespace, so ours is always qualified.
using QtPromise::QPromiseReject;
using QtPromise::QPromiseResolve;
template<typename T>
using Promise = QtPromise::QPromise<T>;

namespace {

// Used as a test data column type. The type given to addColumn and the one named in QFETCH have to
// agree, or the test aborts.
enum class Outcome { Fulfilled, Rejected };

// A promise of T whose resolve and reject functors the test keeps.
template<typename T>
struct Deferred
{
    // The promise calls this lambda while it is being constructed, so both functors are set by the
    // time the constructor returns and a test can settle the promise straight away. The functors
    // are copied because the references handed to the lambda are good for that call alone.
    Deferred()
        : promise([this](const QPromiseResolve<T> &res, const QPromiseReject<T> &rej) {
              resolve = std::make_unique<QPromiseResolve<T>>(res);
              reject = std::make_unique<QPromiseReject<T>>(rej);
          })
    {
    }

    // The two pointers must stay declared before promise. Members are initialised in declaration
    // order, so if promise came first, the pointers would be initialised to null after the lambda
    // had filled them.
    std::unique_ptr<QPromiseResolve<T>> resolve;
    std::unique_ptr<QPromiseReject<T>> reject;
    Promise<T> promise;
};

// Derives straight from std::exception, so a handler for std::logic_error or std::runtime_error
// does not take it. That lets a test tell an error thrown by a handler from the one the source was
// rejected with.
class OtherError : public std::exception
{
};

} // namespace

// Qt Test calls the private slots in order; one with a _data partner runs once per row of that
// table. Each test builds its own promises and shares no state with the others. Continuations are
// delivered by the event loop of the thread that registered them, so a test has to run that loop,
// through a QTRY_ macro, processEvents() or the promise's wait(), before it looks at what a
// handler did. Locals captured by reference have to outlive those handlers.
class tst_QPromise : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chainFollowsReturnedPromises();
    void longFollowChainOnSmallStack_data();
    void longFollowChainOnSmallStack();
    void typedFail_data();
    void typedFail();
    void throwRejects();
    void continuationsAreAsynchronous_data();
    void continuationsAreAsynchronous();
    void settledFromWorkerThread();
    void runsOnRegisteringWorkerThread();
    void racingSettlementsSettleOnce();
    void registeringThreadGoneDropsContinuation();
    void waitInsideContinuation();
    void selfSchedulingChainLetsLoopRun();
    void delayDoesNotBlock();
    void delayPassesRejectionAtOnce();
    void waitForLaterSettlement_data();
    void waitForLaterSettlement();
    void settlesOnce_data();
    void settlesOnce();
    void copiesShareState();
    void finallyOnBothOutcomes_data();
    void finallyOnBothOutcomes();
    void tapPassesValue();
    void voidPromises();
    void timeout();
    void negativeWaitsCountAsZero_data();
    void negativeWaitsCountAsZero();
    void all_data();
    void all();
    void freesUnsettledPromise_data();
    void freesUnsettledPromise();
    void settledResolverLetsGo();
};

// Traces one value through every kind of return: 21 is doubled to 42, the next handler returns a
// pending promise that a timer resolves with "42", and the one after returns an already fulfilled
// promise with "42!". Each following then() receives the inner value, not the promise.
void tst_QPromise::chainFollowsReturnedPromises()
{
    Deferred<int> source;
    Deferred<QString> inner;
    QString result;
    source.promise.then([](int value) { return value * 2; })
            .then([&inner](int value) {
                // value is captured by copy because the handler has returned when the timer fires.
                // inner is captured by reference and lives until the test ends, with QTRY_COMPARE
                // below running the loop meanwhile.
                QTimer::singleShot(5, [&inner, value]() { (*inner.resolve)(QString::number(value)); });
                return inner.promise;
            })
            .then([](const QString &text) { return Promise<QString>::resolve(text + QStringLiteral("!")); })
            .then([&result](const QString &text) { result = text; });

    (*source.resolve)(21);
    QTRY_COMPARE(result, QStringLiteral("42!"));

    // A followed promise that rejects rejects the outer one.
    const auto rejected = Promise<int>::resolve(1)
                                  .then([](int) { return Promise<int>::reject(OtherError()); })
                                  .then([](int value) { return value + 1; })
                                  .wait();
    // The handler adding 1 is skipped, as its source is rejected, and the rejection reaches the
    // end of the chain.
    QVERIFY(rejected.isRejected());
}

void tst_QPromise::longFollowChainOnSmallStack_data()
{
    QTest::addColumn<bool>("settle");

    QTest::newRow("settled") << true;
    QTest::newRow("dropped unsettled") << false;
}

// Guards against handling the chain by recursion. With 20000 links on a 1 MiB stack there are
// about 52 bytes per link, less than nested calls would need, so both settling and freeing have to
// work through the links iteratively. token is copied into every link's lambda, so its use count
// shows whether all of them were freed.
void tst_QPromise::longFollowChainOnSmallStack()
{
    QFETCH(bool, settle);

    // Each promise follows the one before it; settling the first settles them all in one go,
    // and dropping the first unsettled frees them all.
    int result = 0;
    // Written by the worker and read here after worker->wait(), so it needs no lock. The same goes
    // for result.
    bool settledAtOnce = false;
    const auto token = std::make_shared<int>(0);
    std::unique_ptr<QThread> worker(QThread::create([&, token]() {
        auto first = std::make_unique<Deferred<int>>();
        Promise<int> last = first->promise;
        for (int i = 0; i < 20000; ++i) {
            // A separate copy for each link: last is reassigned on the next line, and a lambda
            // referring to it would end up returning its own promise.
            const Promise<int> previous = last;
            last = Promise<int>::resolve(0).then([previous, token]() { return previous; });
        }
        // Runs the queued continuations, so that each link has returned its predecessor and
        // follows it from now on. Without this the links would not be connected yet, and resolving
        // the first could not settle the last within the same call.
        QCoreApplication::processEvents();
        if (settle) {
            (*first->resolve)(7);
            // Read before the loop runs again: handlers are called later, but the settled state
            // passes down the followed promises during the resolve call itself.
            settledAtOnce = last.isFulfilled();
            last.then([&result](int v) { result = v; }).wait();
        } else {
            // Both ends have to be let go: last holds the far end of the chain, while first holds
            // the near end with its resolve and reject functors.
            last = Promise<int>::resolve(0);
            first.reset();
        }
    }));
    // The stack size takes effect only if it is set before start().
    worker->setStackSize(1024 * 1024);
    worker->start();
    QVERIFY(worker->wait(60000));
    // Destroys the thread object together with its functor, which holds a copy of token; the count
    // below could not come down to 1 otherwise.
    worker.reset();
    QCOMPARE(token.use_count(), 1L);
    if (settle) {
        QVERIFY(settledAtOnce);
        QCOMPARE(result, 7);
    }
}

void tst_QPromise::typedFail_data()
{
    // errorKind selects the reject call in the switch of typedFail(). expected is the number
    // returned by the handler that should take the error.
    QTest::addColumn<int>("errorKind");
    QTest::addColumn<int>("expected");

    // The first handler catches std::logic_error; the catch-all after it gives 2.
    QTest::newRow("same type") << 0 << 1;
    // std::invalid_argument derives from std::logic_error and is caught by the base class
    // reference, as in an ordinary catch clause. std::runtime_error in the next row is a sibling
    // class and is passed on.
    QTest::newRow("subclass") << 1 << 1;
    QTest::newRow("other exception class") << 2 << 2;
    QTest::newRow("plain int") << 3 << 2;
    // Rejecting without an argument leaves no error to match a type against, so only the handler
    // without a parameter can take it.
    QTest::newRow("no reason") << 4 << 2;
}

// A fail() whose parameter type does not match passes the rejection on, while one that matches
// turns its return value into a fulfilment. For errorKind 1 the first handler gives 1, the
// catch-all is skipped and result is 1; for errorKind 3 the int 5 passes the first handler and the
// catch-all gives 2.
void tst_QPromise::typedFail()
{
    QFETCH(int, errorKind);
    QFETCH(int, expected);

    Deferred<int> deferred;
    int result = 0;
    bool passedCatchAll = false;
    deferred.promise.fail([](const std::logic_error &) { return 1; })
            .fail([&passedCatchAll]() {
                passedCatchAll = true;
                return 2;
            })
            .then([&result](int value) { result = value; });

    switch (errorKind) {
    case 0:
        (*deferred.reject)(std::logic_error("logic"));
        break;
    case 1:
        (*deferred.reject)(std::invalid_argument("argument"));
        break;
    case 2:
        (*deferred.reject)(std::runtime_error("runtime"));
        break;
    case 3:
        (*deferred.reject)(5);
        break;
    default:
        (*deferred.reject)();
        break;
    }
    QTRY_COMPARE(result, expected);
    // Needed beside the result check: the catch-all must run exactly in the rows that expect 2,
    // and be skipped once the first handler has dealt with the error.
    QCOMPARE(passedCatchAll, expected == 2);

    // The error that reached the catch-all is the original one.
    if (errorKind == 3) {
        int caught = 0;
        // Registers another handler on the original promise, which is still rejected although the
        // first chain recovered from the error. Handling a rejection affects the derived promise,
        // not the source.
        deferred.promise.fail([&caught](int error) { caught = error; return 0; }).wait();
        QCOMPARE(caught, 5);
    }
}

void tst_QPromise::throwRejects()
{
    // Starts out true and is cleared only by the handler that must not run, so the check fails if
    // the exception does not bypass it.
    bool skipped = true;
    QString message;
    Promise<int>::resolve(1)
            .then([](int) -> int { throw std::runtime_error("in then"); })
            .then([&skipped](int) { skipped = false; })
            .fail([&message](const std::runtime_error &error) { message = QString::fromUtf8(error.what()); })
            .wait();
    QVERIFY(skipped);
    QCOMPARE(message, QStringLiteral("in then"));

    // A handler of fail that throws rejects too, with its own exception.
    const auto rethrown = Promise<int>::reject(std::logic_error("first"))
                                  .fail([](const std::logic_error &) -> int { throw OtherError(); })
                                  .wait();
    bool other = false;
    rethrown.fail([&other](const OtherError &) { other = true; return 0; }).wait();
    QVERIFY(other);

    // So does a resolver that throws.
    const Promise<int> thrown([](const QPromiseResolve<int> &) { throw OtherError(); });
    // Checked without running the event loop: the resolver is called inside the constructor, which
    // catches the exception and leaves the promise rejected.
    QVERIFY(thrown.isRejected());
}

void tst_QPromise::continuationsAreAsynchronous_data()
{
    // Covers both orders, since a handler could be called too early from two places: from then()
    // on a settled promise, or from the settling call on a pending one.
    QTest::addColumn<bool>("settledFirst");
    QTest::addColumn<Outcome>("outcome");

    QTest::newRow("registered on fulfilled") << true << Outcome::Fulfilled;
    QTest::newRow("registered on rejected") << true << Outcome::Rejected;
    QTest::newRow("pending, then fulfilled") << false << Outcome::Fulfilled;
    QTest::newRow("pending, then rejected") << false << Outcome::Rejected;
}

void tst_QPromise::continuationsAreAsynchronous()
{
    QFETCH(bool, settledFirst);
    QFETCH(Outcome, outcome);

    Deferred<int> deferred;
    auto settle = [&]() {
        if (outcome == Outcome::Fulfilled)
            (*deferred.resolve)(1);
        else
            (*deferred.reject)(OtherError());
    };

    bool ran = false;
    if (settledFirst)
        settle();
    // Both handlers set the same flag, so the checks below serve either outcome. The second one
    // takes no parameter and accepts any error.
    deferred.promise.then([&ran](int) { ran = true; }, [&ran]() { ran = true; });
    // Fails if then() calls the handler directly for a promise that is already settled.
    QVERIFY(!ran);
    if (!settledFirst) {
        settle();
        // Fails if the resolve or reject call runs the handler before returning.
        QVERIFY(!ran);
    }
    QTRY_VERIFY(ran);
}

// The handler belongs to the thread that called then(), whichever thread settles the promise. That
// is why ranOn and value can be plain variables: the worker does not touch them.
void tst_QPromise::settledFromWorkerThread()
{
    Deferred<int> deferred;
    QThread *ranOn = nullptr;
    int value = 0;
    deferred.promise.then([&](int v) {
        ranOn = QThread::currentThread();
        value = v;
    });

    std::unique_ptr<QThread> worker(QThread::create([&deferred]() { (*deferred.resolve)(7); }));
    worker->start();
    // Blocks without running this thread's event loop, so the handler stays queued until
    // QTRY_COMPARE processes events.
    QVERIFY(worker->wait(5000));

    QTRY_COMPARE(value, 7);
    QCOMPARE(ranOn, QThread::currentThread());
}

// The reverse of the previous test: the worker registers the handler and this thread settles the
// promise. The worker needs a running event loop for that, which QThread's default run() provides.
void tst_QPromise::runsOnRegisteringWorkerThread()
{
    QThread worker;
    worker.start();
    QObject context;
    // A queued call runs in the thread its context object lives in, so the move is what makes the
    // lambda below run on the worker.
    context.moveToThread(&worker);

    Deferred<int> deferred;
    // Atomic because the handler stores it on the worker while this thread polls it.
    QAtomicPointer<QThread> ranOn;
    // The blocking connection returns once the lambda has finished, so the handler is registered
    // before the promise is resolved below.
    QMetaObject::invokeMethod(
            &context,
            [&]() { deferred.promise.then([&ranOn](int) { ranOn.storeRelease(QThread::currentThread()); }); },
            Qt::BlockingQueuedConnection);

    (*deferred.resolve)(1);
    QTRY_VERIFY(ranOn.loadAcquire());
    QCOMPARE(ranOn.loadAcquire(), &worker);

    // The worker's loop has to end and the thread finish before worker goes out of scope, as
    // destroying a running QThread is a fatal error.
    worker.quit();
    QVERIFY(worker.wait(5000));
}

// Eight threads settle one promise at the same time: even ones resolve with their index, odd ones
// reject. One call has to win and the others have no effect, so each registered pair of handlers
// runs exactly once. Several rounds give different interleavings a chance to occur.
void tst_QPromise::racingSettlementsSettleOnce()
{
    constexpr int workers = 8;
    for (int round = 0; round < 20; ++round) {
        Deferred<int> deferred;
        int runs = 0;
        // No worker sends -1, so this value still being there means that the fulfilled handler did
        // not run.
        int received = -1;
        deferred.promise.then(
                [&](int v) {
                    ++runs;
                    received = v;
                },
                [&]() { ++runs; });

        // std::thread: its join() orders the workers' last reads of this round's locals before
        // the next round reuses them, visibly to ThreadSanitizer (QThread::wait() is not).
        std::vector<std::thread> threads;
        // A starting gate: each worker counts itself in and spins until all eight have arrived, so
        // that the settling calls fall close together.
        QAtomicInt ready = 0;
        for (int i = 0; i < workers; ++i) {
            threads.emplace_back([&deferred, &ready, i]() {
                ready.fetchAndAddOrdered(1);
                while (ready.loadAcquire() < workers) { }
                if (i % 2)
                    (*deferred.reject)(OtherError());
                else
                    (*deferred.resolve)(i);
            });
        }
        // Registered while the workers race to settle.
        int lateRuns = 0;
        // This registration may come before, during or after the settlement. The handler must be
        // neither lost nor run twice in any of these cases.
        deferred.promise.then([&lateRuns]() { ++lateRuns; }, [&lateRuns]() { ++lateRuns; });
        for (std::thread &thread : threads)
            thread.join();

        QTRY_COMPARE(runs + lateRuns, 2);
        // A further pass over the queue after the expected two runs, so that a surplus handler
        // call would show in the counts below.
        QCoreApplication::processEvents();
        QCOMPARE(runs, 1);
        QCOMPARE(lateRuns, 1);
        // A fulfilled promise must have delivered an even index, 0, 2, 4 or 6; after a rejection
        // received is untouched.
        QVERIFY(deferred.promise.isFulfilled() ? received % 2 == 0 : received == -1);
    }
}

// The worker registers a handler and ends without having run an event loop, so when the promise is
// resolved no thread is left to deliver the handler to.
void tst_QPromise::registeringThreadGoneDropsContinuation()
{
    Deferred<int> deferred;
    const auto token = std::make_shared<int>(0);
    // token is held by the test, by this thread functor and by the handler. Resetting worker below
    // removes the functor's share, leaving the handler's as the one that has to disappear.
    std::unique_ptr<QThread> worker(QThread::create([&deferred, token]() {
        deferred.promise.then([token](int) { ++*token; });
    }));
    worker->start();
    QVERIFY(worker->wait(5000));
    worker.reset();

    (*deferred.resolve)(1);
    // The continuation is dropped unrun and freed with everything it held; the thread's last
    // clean-up may still be running after wait() has returned.
    QTRY_COMPARE(token.use_count(), 1L);
    QCOMPARE(*token, 0);
}

void tst_QPromise::waitInsideContinuation()
{
    // The first continuation waits for what the second one, queued behind it, settles.
    Deferred<int> later;
    const auto settled = Promise<int>::resolve(1);
    bool waited = false;
    // wait() runs a nested event loop inside this handler. The handler registered next has to be
    // delivered from there, because it resolves the promise being waited for; if it were held back
    // until this one returned, neither could finish.
    settled.then([&]() { waited = later.promise.wait().isFulfilled(); });
    settled.then([&later]() { (*later.resolve)(2); });
    QTRY_VERIFY(waited);
}

// Each step registers the next one on a fulfilled promise, so the queue does not run dry until
// stop is set. If one pass of the loop kept going until no continuation was left, the timer that
// sets stop would not get its turn.
void tst_QPromise::selfSchedulingChainLetsLoopRun()
{
    bool stop = false;
    int rounds = 0;
    // Captures itself by reference in order to pass itself on to then(); a capture by copy would
    // take the function object before it was initialised.
    std::function<void()> step = [&]() {
        ++rounds;
        if (!stop)
            QtPromise::resolve().then(step);
    };
    step();
    QTimer::singleShot(10, [&stop]() { stop = true; });
    QTRY_VERIFY(stop);
    QVERIFY(rounds > 1);
    // Once stop is set a step still adds to rounds but registers no successor, so the count must
    // stand still from here.
    const int final = rounds;
    QCoreApplication::processEvents();
    QCOMPARE(rounds, final);
}

// The 5 ms timer has to fire during the 200 ms delay. If delay() slept on this thread, the handler
// would find timerFired still false.
void tst_QPromise::delayDoesNotBlock()
{
    bool timerFired = false;
    QTimer::singleShot(5, [&timerFired]() { timerFired = true; });

    int value = 0;
    bool timerFiredFirst = false;
    const auto delayed = Promise<int>::resolve(7).delay(200).then([&](int v) {
        value = v;
        timerFiredFirst = timerFired;
    });
    QVERIFY(delayed.isPending());
    delayed.wait();
    QCOMPARE(value, 7);
    QVERIFY(timerFiredFirst);
}

void tst_QPromise::delayPassesRejectionAtOnce()
{
    const auto delayed = Promise<int>::reject(OtherError()).delay(600000);
    // The delay is ten minutes and the limit ten seconds, so this passes only if a rejection skips
    // the delay.
    QTRY_VERIFY_WITH_TIMEOUT(delayed.isRejected(), 10000);
}

void tst_QPromise::waitForLaterSettlement_data()
{
    QTest::addColumn<bool>("fromWorker");

    QTest::newRow("timer on this thread") << false;
    QTest::newRow("worker thread") << true;
}

// wait() has to return for both sources of a settlement: a timer that needs this thread's event
// loop to run, and a worker that settles the promise from outside that loop.
void tst_QPromise::waitForLaterSettlement()
{
    QFETCH(bool, fromWorker);

    Deferred<QString> deferred;
    std::unique_ptr<QThread> worker;
    if (fromWorker) {
        worker.reset(QThread::create([&deferred]() {
            QThread::msleep(20);
            (*deferred.resolve)(QStringLiteral("done"));
        }));
        worker->start();
    } else {
        QTimer::singleShot(20, [&deferred]() { (*deferred.resolve)(QStringLiteral("done")); });
    }

    QVERIFY(deferred.promise.isPending());
    const auto waited = deferred.promise.wait();
    QVERIFY(waited.isFulfilled());
    // Waiting returns a promise and leaves the original usable; both report the same state.
    QVERIFY(deferred.promise.isFulfilled());
    // The worker uses deferred by reference and must have finished before either object is
    // destroyed.
    if (worker)
        QVERIFY(worker->wait(5000));
}

void tst_QPromise::settlesOnce_data()
{
    QTest::addColumn<QList<int>>("calls"); // a value resolves with it, -1 rejects
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("value");

    QTest::newRow("resolve twice") << QList<int> { 1, 2 } << Outcome::Fulfilled << 1;
    QTest::newRow("resolve, then reject") << QList<int> { 3, -1 } << Outcome::Fulfilled << 3;
    // value is 0 in the rejected rows because the fulfilled handler does not run and received
    // keeps its initial value.
    QTest::newRow("reject, then resolve") << QList<int> { -1, 4 } << Outcome::Rejected << 0;
    QTest::newRow("reject twice") << QList<int> { -1, -1 } << Outcome::Rejected << 0;
}

// The first call decides and later ones are ignored. In the row 3, -1 the promise is fulfilled
// with 3, the reject call changes nothing, and the handlers run once in total.
void tst_QPromise::settlesOnce()
{
    QFETCH(QList<int>, calls);
    QFETCH(Outcome, outcome);
    QFETCH(int, value);

    Deferred<int> deferred;
    int fulfilledRuns = 0;
    int rejectedRuns = 0;
    int received = 0;
    deferred.promise.then(
            [&](int v) {
                ++fulfilledRuns;
                received = v;
            },
            [&]() { ++rejectedRuns; });

    for (int call : calls) {
        if (call < 0)
            (*deferred.reject)(OtherError());
        else
            (*deferred.resolve)(call);
    }
    deferred.promise.wait();
    QTRY_COMPARE(fulfilledRuns + rejectedRuns, 1);
    // QTRY_COMPARE stops at the first run, so one more pass is needed to bring out a second one.
    QCoreApplication::processEvents();
    QCOMPARE(fulfilledRuns + rejectedRuns, 1);
    QCOMPARE(deferred.promise.isFulfilled(), outcome == Outcome::Fulfilled);
    QCOMPARE(received, value);
}

void tst_QPromise::copiesShareState()
{
    Deferred<int> deferred;
    const Promise<int> copy = deferred.promise;
    Promise<int> assigned = Promise<int>::resolve(0);
    assigned = copy;

    Promise<int> moved = Promise<int>::resolve(0);
    moved = std::move(assigned);
    // After the move, assigned still refers to the same pending promise as moved. It is neither
    // emptied nor swapped with the target's old state, which was fulfilled with 0.
    QVERIFY(assigned.isPending());

    int seen = 0;
    moved.then([&seen](int v) { seen = v; });
    QVERIFY(copy.isPending());
    (*deferred.resolve)(9);
    QVERIFY(copy.isFulfilled());
    QVERIFY(assigned.isFulfilled());
    QTRY_COMPARE(seen, 9);
}

// The handler of finally() sees neither value nor error. If it completes normally, at once or
// through a later promise, the source's outcome stands; if it throws or returns a rejected
// promise, its own error replaces that outcome.
void tst_QPromise::finallyOnBothOutcomes_data()
{
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("handlerKind"); // 0 returns nothing, 1 throws, 2 returns a later promise, 3 a rejected one
    QTest::addColumn<Outcome>("expected");
    QTest::addColumn<bool>("handlerError"); // the result carries the handler's error

    QTest::newRow("fulfilled, plain") << Outcome::Fulfilled << 0 << Outcome::Fulfilled << false;
    QTest::newRow("rejected, plain") << Outcome::Rejected << 0 << Outcome::Rejected << false;
    QTest::newRow("fulfilled, throws") << Outcome::Fulfilled << 1 << Outcome::Rejected << true;
    QTest::newRow("rejected, throws") << Outcome::Rejected << 1 << Outcome::Rejected << true;
    QTest::newRow("fulfilled, waits") << Outcome::Fulfilled << 2 << Outcome::Fulfilled << false;
    QTest::newRow("rejected, waits") << Outcome::Rejected << 2 << Outcome::Rejected << false;
    QTest::newRow("fulfilled, rejected promise") << Outcome::Fulfilled << 3 << Outcome::Rejected << true;
}

void tst_QPromise::finallyOnBothOutcomes()
{
    QFETCH(Outcome, outcome);
    QFETCH(int, handlerKind);
    QFETCH(Outcome, expected);
    QFETCH(bool, handlerError);

    const Promise<int> source =
            outcome == Outcome::Fulfilled ? Promise<int>::resolve(5) : Promise<int>::reject(std::logic_error("source"));
    bool ran = false;
    bool innerSettled = false;
    const auto result = source.finally([&]() {
                                  ran = true;
                                  if (handlerKind == 1)
                                      throw OtherError();
                                  if (handlerKind == 3)
                                      return Promise<void>::reject(OtherError());
                                  return Promise<void>([&](const QPromiseResolve<void> &resolve) {
                                      if (handlerKind == 0) {
                                          resolve();
                                          return;
                                      }
                                      // resolve is copied into the timer's lambda, since the
                                      // reference is not valid after the resolver returns; the
                                      // copy also keeps the promise able to settle.
                                      QTimer::singleShot(20, [&innerSettled, resolve]() {
                                          innerSettled = true;
                                          resolve();
                                      });
                                  });
                              })
                                .wait();
    QVERIFY(ran);
    QCOMPARE(result.isFulfilled(), expected == Outcome::Fulfilled);
    // The flag is set by the timer, so finding it true shows that the result waited for the
    // promise the handler returned.
    if (handlerKind == 2)
        QVERIFY(innerSettled);

    int value = 0;
    bool sourceError = false;
    bool otherError = false;
    // The type of the fail() handler that runs reveals whose error arrived: std::logic_error comes
    // from the source, OtherError from the handler. In the row "rejected, throws" value stays 0,
    // otherError is true and sourceError false.
    result.then([&value](int v) { value = v; })
            .fail([&sourceError](const std::logic_error &) { sourceError = true; })
            .fail([&otherError](const OtherError &) { otherError = true; })
            .wait();
    QCOMPARE(value, expected == Outcome::Fulfilled ? 5 : 0);
    QCOMPARE(otherError, handlerError);
    QCOMPARE(sourceError, expected == Outcome::Rejected && !handlerError);
}

void tst_QPromise::tapPassesValue()
{
    int tapped = 0;
    int value = 0;
    // The 100 returned by the tap() handler is discarded, and the next handler still receives 3.
    Promise<int>::resolve(3)
            .tap([&tapped](int v) { tapped = v; return 100; })
            .then([&value](int v) { value = v; })
            .wait();
    QCOMPARE(tapped, 3);
    QCOMPARE(value, 3);

    bool tappedOnRejection = false;
    const auto rejected = Promise<int>::reject(OtherError()).tap([&]() { tappedOnRejection = true; }).wait();
    QVERIFY(rejected.isRejected());
    QVERIFY(!tappedOnRejection);
}

// Counts the handlers that run in a chain without values: the first two and the fail() after the
// throw make steps 3. The fail() returns nothing, which restores a fulfilled void promise, so the
// last handler runs and gives 4.
void tst_QPromise::voidPromises()
{
    Deferred<void> deferred;
    int steps = 0;
    const auto chain = deferred.promise.then([&steps]() { ++steps; })
                               .then([&steps]() {
                                   ++steps;
                                   return QtPromise::resolve();
                               })
                               .then([]() -> void { throw OtherError(); })
                               .fail([&steps]() { ++steps; })
                               .then([]() { return 4; });
    (*deferred.resolve)();
    QCOMPARE(steps, 0);
    int value = 0;
    chain.then([&value](int v) { value = v; }).wait();
    QCOMPARE(steps, 3);
    QCOMPARE(value, 4);

    QVERIFY(Promise<void>::reject(OtherError()).wait().isRejected());
    // The free resolve hands a promise back as it is.
    const Promise<void> same = QtPromise::resolve(deferred.promise);
    QVERIFY(same.isFulfilled());
}

void tst_QPromise::timeout()
{
    Deferred<int> never;
    bool timedOut = false;
    never.promise.timeout(10).fail([&timedOut](const QtPromise::QPromiseTimeoutException &) {
        timedOut = true;
        return 0;
    });
    QTRY_VERIFY(timedOut);
    // timeout() rejects the promise it returns and leaves its source alone, which can still be
    // settled later.
    QVERIFY(never.promise.isPending());

    int value = 0;
    Promise<int>::resolve(8).timeout(60000).then([&value](int v) { value = v; }).wait();
    QCOMPARE(value, 8);

    bool ownError = false;
    // A second argument replaces QPromiseTimeoutException as the reason of the rejection.
    never.promise.timeout(10, OtherError()).fail([&ownError](const OtherError &) { ownError = true; return 0; }).wait();
    QVERIFY(ownError);
}

void tst_QPromise::negativeWaitsCountAsZero_data()
{
    QTest::addColumn<bool>("isDelay");
    QTest::addColumn<int>("msec");

    QTest::newRow("delay(-1)") << true << -1;
    QTest::newRow("delay(INT_MIN)") << true << std::numeric_limits<int>::min();
    QTest::newRow("timeout(-1)") << false << -1;
    QTest::newRow("timeout(INT_MIN)") << false << std::numeric_limits<int>::min();
}

void tst_QPromise::negativeWaitsCountAsZero()
{
    QFETCH(bool, isDelay);
    QFETCH(int, msec);

    Deferred<int> never;
    // never is not settled by anything, so in the timeout rows the timer alone can end the wait.
    const Promise<int> waited = isDelay ? Promise<int>::resolve(5).delay(msec) : never.promise.timeout(msec);
    // Even a wait that counts as zero goes through the event loop, so the promise is still pending
    // right after the call.
    QVERIFY(waited.isPending());
    QTRY_VERIFY_WITH_TIMEOUT(!waited.isPending(), 2000);
    if (isDelay) {
        int value = 0;
        waited.then([&value](int v) { value = v; }).wait();
        QCOMPARE(value, 5);
    } else {
        QVERIFY(waited.isRejected());
        bool timedOut = false;
        waited.fail([&timedOut](const QtPromise::QPromiseTimeoutException &) {
            timedOut = true;
            return 0;
        }).wait();
        QVERIFY(timedOut);
    }
}

void tst_QPromise::all_data()
{
    QTest::addColumn<QList<int>>("values"); // -1 rejects
    QTest::addColumn<Outcome>("outcome");

    QTest::newRow("empty") << QList<int> {} << Outcome::Fulfilled;
    QTest::newRow("all fulfilled") << QList<int> { 3, 1, 2 } << Outcome::Fulfilled;
    QTest::newRow("one rejected") << QList<int> { 3, -1, 2 } << Outcome::Rejected;
}

void tst_QPromise::all()
{
    QFETCH(QList<int>, values);
    QFETCH(Outcome, outcome);

    // Settled in reverse order, later, so the result must keep the order of the list.
    QVector<Promise<int>> promises;
    QVector<Promise<void>> voids;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const int v = values.at(i);
        // Earlier entries wait longer: for 3, 1, 2 the delays are 15, 10 and 5 ms, so the last one
        // settles first and a result in order of settlement would be 2, 1, 3.
        const int wait = int(values.size() - i) * 5;
        promises.append(Promise<int>([v, wait](const QPromiseResolve<int> &resolve, const QPromiseReject<int> &reject) {
            // Everything is captured by copy, functors included, because the resolver has returned
            // when the timer fires, and on a rejection the test may be over before the slowest
            // timer.
            QTimer::singleShot(wait, [=]() { v < 0 ? reject(OtherError()) : resolve(v); });
        }));
        voids.append(promises.last().then([](int) {}));
    }

    QVector<int> result;
    // An empty list has nothing to wait for and gives a fulfilled promise with an empty vector.
    // With a rejected entry this handler is skipped and result stays empty.
    const auto gathered = QtPromise::all(promises).then([&result](const QVector<int> &r) { result = r; }).wait();
    QCOMPARE(gathered.isFulfilled(), outcome == Outcome::Fulfilled);
    QCOMPARE(result, outcome == Outcome::Fulfilled ? values : QVector<int>());
    QCOMPARE(QtPromise::all(voids).wait().isFulfilled(), outcome == Outcome::Fulfilled);
}

void tst_QPromise::freesUnsettledPromise_data()
{
    QTest::addColumn<bool>("keepResolverAWhile");
    QTest::addColumn<bool>("withChain");

    QTest::newRow("resolver dropped at once") << false << false;
    QTest::newRow("resolver kept, then dropped") << true << false;
    QTest::newRow("chain of continuations") << true << true;
}

// A pending promise is kept alive by its resolvers as well as by its handles. Each continuation
// holds a copy of token, so the use count tells whether they have all been freed.
void tst_QPromise::freesUnsettledPromise()
{
    QFETCH(bool, keepResolverAWhile);
    QFETCH(bool, withChain);

    const auto token = std::make_shared<int>(0);
    std::unique_ptr<QPromiseResolve<int>> kept;
    {
        const Promise<int> pending([&](const QPromiseResolve<int> &resolve) {
            if (keepResolverAWhile)
                kept = std::make_unique<QPromiseResolve<int>>(resolve);
        });
        auto next = pending.then([token](int v) { return v; });
        if (withChain) {
            // Includes a ten-minute timeout() and a delay(), to check that neither holds on to the
            // chain when its source can no longer settle.
            next.then([token](int) {}).fail([token]() {}).finally([token]() {}).timeout(600000).delay(1);
            next = Promise<int>::resolve(0);
        }
    }
    // While a resolver is kept, the promise and its continuations must survive the end of the
    // block. The row without one passes here whatever the count is.
    QVERIFY(token.use_count() > 1 || !keepResolverAWhile);
    kept.reset();
    // Nothing can settle the promise any more: it and every continuation are gone.
    QCOMPARE(token.use_count(), 1L);
}

void tst_QPromise::settledResolverLetsGo()
{
    const auto token = std::make_shared<int>(0);
    std::unique_ptr<QPromiseResolve<std::shared_ptr<int>>> kept;
    {
        const Promise<std::shared_ptr<int>> promise([&](const QPromiseResolve<std::shared_ptr<int>> &resolve) {
            kept = std::make_unique<QPromiseResolve<std::shared_ptr<int>>>(resolve);
        });
        (*kept)(token);
        // One reference is the test's own, the other belongs to the value stored in the promise.
        QCOMPARE(token.use_count(), 2L);
    }
    // The resolver outlives the settled promise but does not keep its value alive.
    QCOMPARE(token.use_count(), 1L);
    (*kept)(token);
    // Resolving again after the promise is gone is harmless and leaves no copy of the value behind
    // in the resolver.
    QCOMPARE(token.use_count(), 1L);
}

// Creates a QCoreApplication without any GUI, which is enough for the timers and queued
// continuations used here.
QTEST_GUILESS_MAIN(tst_QPromise)

#include "tst_qpromise.moc"
