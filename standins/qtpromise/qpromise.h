// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QTPROMISE_QPROMISE_H
#define QTPROMISE_QPROMISE_H

#include "qpromisedetail.h"
#include "qpromiseexceptions.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtCore/QVector>

#include <chrono>
#include <vector>

namespace QtPromise {

// Fulfills the promise it was made for; later calls, and calls after a rejection, do nothing.
template<typename T>
class QPromiseResolve
{
public:
    void operator()(const T &value) const { m_context->fulfill(value); }
    void operator()(T &&value) const { m_context->fulfill(std::move(value)); }

private:
    friend struct QtPromisePrivate::PromiseAccess;
    explicit QPromiseResolve(std::shared_ptr<QtPromisePrivate::ResolverContext<T>> context)
        : m_context(std::move(context))
    {
    }

    std::shared_ptr<QtPromisePrivate::ResolverContext<T>> m_context;
};

template<>
class QPromiseResolve<void>
{
public:
    void operator()() const { m_context->fulfill(); }

private:
    friend struct QtPromisePrivate::PromiseAccess;
    explicit QPromiseResolve(std::shared_ptr<QtPromisePrivate::ResolverContext<void>> context)
        : m_context(std::move(context))
    {
    }

    std::shared_ptr<QtPromisePrivate::ResolverContext<void>> m_context;
};

// Rejects the promise it was made for with any value, stored as an exception so that fail()
// can catch it by type; without an argument, with QPromiseUndefinedException.
template<typename T>
class QPromiseReject
{
public:
    template<typename E>
    void operator()(E &&error) const
    {
        if constexpr (std::is_same_v<std::decay_t<E>, std::exception_ptr>)
            m_context->reject(std::forward<E>(error));
        else
            m_context->reject(std::make_exception_ptr(std::forward<E>(error)));
    }

    void operator()() const { m_context->reject(std::make_exception_ptr(QPromiseUndefinedException())); }

private:
    friend struct QtPromisePrivate::PromiseAccess;
    explicit QPromiseReject(std::shared_ptr<QtPromisePrivate::ResolverContext<T>> context)
        : m_context(std::move(context))
    {
    }

    std::shared_ptr<QtPromisePrivate::ResolverContext<T>> m_context;
};

// What QPromise<T> and QPromise<void> share. Copies of a promise share one state. Continuations
// run from the event loop of the thread that registered them, never inside the registering call
// nor inside the call that settles the promise.
//
//     QPromise<int> answer([](const QPromiseResolve<int> &resolve, const QPromiseReject<int> &) {
//         QTimer::singleShot(10, [resolve]() { resolve(42); });
//     });
//     answer.then([](int value) { return QString::number(value); })
//           .fail([](const std::exception &e) { return QString::fromUtf8(e.what()); });
template<typename T>
class QPromiseBase
{
public:
    using Type = T;

    // Copies share one state. A move copies too, so a moved-from promise stays usable.
    QPromiseBase(const QPromiseBase &other) = default;
    QPromiseBase &operator=(const QPromiseBase &other) = default;
    ~QPromiseBase() = default;

    bool isPending() const { return m_d->status() == QtPromisePrivate::Status::Pending; }
    bool isFulfilled() const { return m_d->status() == QtPromisePrivate::Status::Fulfilled; }
    bool isRejected() const { return m_d->status() == QtPromisePrivate::Status::Rejected; }

    // onFulfilled takes const T& or nothing and returns a value, nothing or a promise to follow.
    // A rejection passes through unchanged; an exception thrown by onFulfilled rejects.
    template<typename F>
    auto then(F &&onFulfilled) const
    {
        return then(std::forward<F>(onFulfilled), QtPromisePrivate::PassError());
    }

    // onRejected works as the handler of fail() and must give the result type of onFulfilled.
    template<typename F, typename H>
    auto then(F &&onFulfilled, H &&onRejected) const
    {
        using R = typename QtPromisePrivate::ContinuationTraits<T, std::decay_t<F>>::ResultType;
        return chain<R>(std::forward<F>(onFulfilled), std::forward<H>(onRejected));
    }

    // handler takes const E& (catches E and its subclasses; other errors pass through) or nothing
    // (catches everything), and returns a T, a QPromise<T>, or nothing when T is void.
    template<typename H>
    QPromise<T> fail(H &&handler) const
    {
        return chain<T>(QtPromisePrivate::PassValue(), std::forward<H>(handler));
    }

    // handler takes nothing and runs on either outcome, which then passes on unchanged; if it
    // returns a promise, that promise is waited for first. A throw, or a rejection of the
    // returned promise, rejects instead.
    template<typename H>
    QPromise<T> finally(H &&handler) const
    {
        return sideEffect<false>(std::forward<H>(handler));
    }

    // As finally(), but only when fulfilled; handler takes const T& or nothing.
    template<typename H>
    QPromise<T> tap(H &&handler) const
    {
        return sideEffect<true>(std::forward<H>(handler));
    }

    // Fulfilled with the same value msec later, without blocking the thread's event loop; a
    // rejection passes through at once. A negative wait counts as 0: QTimer would never fire.
    QPromise<T> delay(int msec) const
    {
        msec = qMax(0, msec);
        if constexpr (std::is_void_v<T>) {
            return then([msec]() {
                return QPromise<void>([msec](const QPromiseResolve<void> &resolve) {
                    QTimer::singleShot(msec, [resolve]() { resolve(); });
                });
            });
        } else {
            return then([msec](const T &value) {
                return QPromise<T>([msec, &value](const QPromiseResolve<T> &resolve) {
                    QTimer::singleShot(msec, [resolve, value]() { resolve(value); });
                });
            });
        }
    }

    QPromise<T> delay(std::chrono::milliseconds msec) const { return delay(int(msec.count())); }

    // Rejected with error if this promise has not settled msec from now; a negative wait
    // counts as 0.
    template<typename E = QPromiseTimeoutException>
    QPromise<T> timeout(int msec, E &&error = E()) const
    {
        msec = qMax(0, msec);
        using namespace QtPromisePrivate;
        auto target = std::make_shared<PromiseData<T>>();
        follow<T>(m_d, target);
        if (target->status() == Status::Pending) {
            const std::weak_ptr<PromiseData<T>> weak = target;
            QTimer::singleShot(msec, [weak, reason = std::make_exception_ptr(std::forward<E>(error))]() {
                if (const auto data = weak.lock())
                    PromiseData<T>::reject(data, reason);
            });
        }
        return PromiseAccess::make(std::move(target));
    }

    // Processes the calling thread's events until the promise has settled.
    QPromise<T> wait() const
    {
        using namespace QtPromisePrivate;
        if (isPending()) {
            PromiseData<T>::addNode(m_d, new WakeNode<T>);
            while (isPending()) {
                if (QAbstractEventDispatcher::instance())
                    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
                else
                    QThread::yieldCurrentThread();
            }
        }
        return PromiseAccess::make(m_d);
    }

    template<typename E>
    static QPromise<T> reject(E &&error)
    {
        auto data = std::make_shared<QtPromisePrivate::PromiseData<T>>();
        if constexpr (std::is_same_v<std::decay_t<E>, std::exception_ptr>)
            QtPromisePrivate::PromiseData<T>::reject(data, std::forward<E>(error));
        else
            QtPromisePrivate::PromiseData<T>::reject(data, std::make_exception_ptr(std::forward<E>(error)));
        return QtPromisePrivate::PromiseAccess::make(std::move(data));
    }

protected:
    friend struct QtPromisePrivate::PromiseAccess;

    explicit QPromiseBase(QtPromisePrivate::DataPtr<T> data) : m_d(std::move(data)) { }

    template<typename F>
    QPromiseBase(QtPromisePrivate::ResolverTag, F &&resolver)
        : m_d(std::make_shared<QtPromisePrivate::PromiseData<T>>())
    {
        using namespace QtPromisePrivate;
        const auto context = std::make_shared<ResolverContext<T>>(m_d);
        const QPromiseResolve<T> resolveFunctor = PromiseAccess::resolver(context);
        const QPromiseReject<T> rejectFunctor = PromiseAccess::rejecter(context);
        try {
            if constexpr (std::is_invocable_v<F &, const QPromiseResolve<T> &, const QPromiseReject<T> &>)
                resolver(resolveFunctor, rejectFunctor);
            else
                resolver(resolveFunctor);
        } catch (...) {
            rejectFunctor(std::current_exception());
        }
    }

    QtPromisePrivate::DataPtr<T> m_d;

private:
    template<typename R, typename F, typename H>
    QPromise<R> chain(F &&onFulfilled, H &&onRejected) const
    {
        using namespace QtPromisePrivate;
        auto target = std::make_shared<PromiseData<R>>();
        PromiseData<T>::addNode(m_d,
                                new ThenNode<T, R, std::decay_t<F>, std::decay_t<H>>(
                                        target, std::forward<F>(onFulfilled), std::forward<H>(onRejected)));
        return PromiseAccess::make(std::move(target));
    }

    template<bool onlyFulfilled, typename H>
    QPromise<T> sideEffect(H &&handler) const
    {
        using namespace QtPromisePrivate;
        auto target = std::make_shared<PromiseData<T>>();
        PromiseData<T>::addNode(
                m_d, new SideEffectNode<T, std::decay_t<H>, onlyFulfilled>(target, std::forward<H>(handler)));
        return PromiseAccess::make(std::move(target));
    }
};

template<typename T>
class QPromise : public QPromiseBase<T>
{
public:
    // resolver is called at once with (const QPromiseResolve<T>&, const QPromiseReject<T>&) or
    // with the first alone; an exception it throws rejects the promise.
    template<typename F, typename = std::enable_if_t<QtPromisePrivate::isResolverV<F, T>>>
    QPromise(F &&resolver) : QPromiseBase<T>(QtPromisePrivate::ResolverTag(), std::forward<F>(resolver))
    {
    }

    static QPromise<T> resolve(const T &value) { return resolved(value); }
    static QPromise<T> resolve(T &&value) { return resolved(std::move(value)); }

    // Fulfilled with all values in their order once all are fulfilled; rejected as the first
    // of them that is rejected.
    static QPromise<QVector<T>> all(const QVector<QPromise<T>> &promises);

private:
    friend struct QtPromisePrivate::PromiseAccess;
    explicit QPromise(QtPromisePrivate::DataPtr<T> data) : QPromiseBase<T>(std::move(data)) { }

    template<typename V>
    static QPromise<T> resolved(V &&value)
    {
        auto data = std::make_shared<QtPromisePrivate::PromiseData<T>>();
        QtPromisePrivate::PromiseData<T>::fulfill(data, std::forward<V>(value));
        return QPromise<T>(std::move(data));
    }
};

template<>
class QPromise<void> : public QPromiseBase<void>
{
public:
    template<typename F, typename = std::enable_if_t<QtPromisePrivate::isResolverV<F, void>>>
    QPromise(F &&resolver) : QPromiseBase<void>(QtPromisePrivate::ResolverTag(), std::forward<F>(resolver))
    {
    }

    static QPromise<void> resolve()
    {
        auto data = std::make_shared<QtPromisePrivate::PromiseData<void>>();
        QtPromisePrivate::PromiseData<void>::fulfill(data);
        return QPromise<void>(std::move(data));
    }

    // Fulfilled once all are fulfilled; rejected as the first of them that is rejected.
    static QPromise<void> all(const QVector<QPromise<void>> &promises);

private:
    friend struct QtPromisePrivate::PromiseAccess;
    explicit QPromise(QtPromisePrivate::DataPtr<void> data) : QPromiseBase<void>(std::move(data)) { }
};

template<typename T>
QPromise<QVector<T>> QPromise<T>::all(const QVector<QPromise<T>> &promises)
{
    using namespace QtPromisePrivate;
    auto target = std::make_shared<PromiseData<QVector<T>>>();
    if (promises.isEmpty()) {
        PromiseData<QVector<T>>::fulfill(target);
        return PromiseAccess::make(std::move(target));
    }

    struct Gather
    {
        std::mutex mutex;
        std::vector<std::optional<T>> values;
        qsizetype remaining;
        DataPtr<QVector<T>> target;
    };
    const auto gather = std::make_shared<Gather>();
    gather->values.resize(size_t(promises.size()));
    gather->remaining = promises.size();
    gather->target = target;

    for (qsizetype i = 0; i < promises.size(); ++i) {
        addCallback<T>(PromiseAccess::data(promises.at(i)), [gather, i](const DataPtr<T> &settled) {
            if (settled->status() == Status::Rejected) {
                PromiseData<QVector<T>>::reject(gather->target, settled->error());
                return;
            }
            try {
                std::unique_lock<std::mutex> lock(gather->mutex);
                gather->values[size_t(i)].emplace(*settled->value);
                if (--gather->remaining > 0)
                    return;
                lock.unlock();
                QVector<T> values;
                values.reserve(qsizetype(gather->values.size()));
                for (std::optional<T> &value : gather->values)
                    values.append(std::move(*value));
                PromiseData<QVector<T>>::fulfill(gather->target, std::move(values));
            } catch (...) {
                PromiseData<QVector<T>>::reject(gather->target, std::current_exception());
            }
        });
    }
    return PromiseAccess::make(std::move(target));
}

inline QPromise<void> QPromise<void>::all(const QVector<QPromise<void>> &promises)
{
    using namespace QtPromisePrivate;
    auto target = std::make_shared<PromiseData<void>>();
    if (promises.isEmpty()) {
        PromiseData<void>::fulfill(target);
        return PromiseAccess::make(std::move(target));
    }

    struct Gather
    {
        std::atomic<qsizetype> remaining;
        DataPtr<void> target;
    };
    const auto gather = std::make_shared<Gather>();
    gather->remaining = promises.size();
    gather->target = target;

    for (const QPromise<void> &promise : promises) {
        addCallback<void>(PromiseAccess::data(promise), [gather](const DataPtr<void> &settled) {
            if (settled->status() == Status::Rejected)
                PromiseData<void>::reject(gather->target, settled->error());
            else if (gather->remaining.fetch_sub(1, std::memory_order_acq_rel) == 1)
                PromiseData<void>::fulfill(gather->target);
        });
    }
    return PromiseAccess::make(std::move(target));
}

} // namespace QtPromise

#endif // QTPROMISE_QPROMISE_H
