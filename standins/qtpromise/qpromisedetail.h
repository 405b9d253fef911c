// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QTPROMISE_QPROMISEDETAIL_H
#define QTPROMISE_QPROMISEDETAIL_H

//
//  W A R N I N G
//  -------------
//
// Not public API: the machinery behind qpromise.h. It may change without notice.
//

#include "qpromiseexceptions.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QObject>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace QtPromise {
template<typename T>
class QPromise;
template<typename T>
class QPromiseBase;
template<typename T>
class QPromiseResolve;
template<typename T>
class QPromiseReject;
} // namespace QtPromise

namespace QtPromisePrivate {

// A user continuation runs from the event loop of the thread that registered it, so it never
// runs inside the call that registered it nor inside the call that settled its promise.
class Task
{
public:
    Task() = default;
    virtual ~Task() = default;
    Q_DISABLE_COPY_MOVE(Task)

    virtual void run() = 0;

private:
    friend class ThreadDispatcher;
    Task *m_nextTask = nullptr;
    quint64 m_sequence = 0;
};

// One per thread that registers continuations: a queue of its tasks, drained by one posted
// event, so a burst of settlements costs one trip through the event loop rather than one each.
// The queue dies with its thread; tasks posted after that are dropped unrun.
class ThreadDispatcher
{
public:
    ThreadDispatcher() : m_receiver(new Receiver(this)) { }
    ~ThreadDispatcher() { shutdown(); }
    Q_DISABLE_COPY_MOVE(ThreadDispatcher)

    void post(Task *task)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_receiver) {
            lock.unlock();
            delete task;
            return;
        }
        task->m_sequence = ++m_posted;
        if (m_tail)
            m_tail->m_nextTask = task;
        else
            m_head = task;
        m_tail = task;
        if (!m_drainPosted)
            postDrain();
    }

    void shutdown()
    {
        QObject *receiver;
        Task *tasks;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            receiver = std::exchange(m_receiver, nullptr);
            tasks = std::exchange(m_head, nullptr);
            m_tail = nullptr;
        }
        delete receiver;
        while (tasks)
            delete std::exchange(tasks, tasks->m_nextTask);
    }

    static const std::shared_ptr<ThreadDispatcher> &current()
    {
        struct Holder
        {
            std::shared_ptr<ThreadDispatcher> dispatcher = std::make_shared<ThreadDispatcher>();
            ~Holder() { dispatcher->shutdown(); }
        };
        thread_local Holder holder;
        return holder.dispatcher;
    }

private:
    class Receiver final : public QObject
    {
    public:
        explicit Receiver(ThreadDispatcher *dispatcher) : m_dispatcher(dispatcher) { }

        bool event(QEvent *event) override
        {
            if (event->type() != drainEventType())
                return QObject::event(event);
            m_dispatcher->drain();
            return true;
        }

    private:
        ThreadDispatcher *m_dispatcher;
    };

    void postDrain()
    {
        m_drainPosted = true;
        QCoreApplication::postEvent(m_receiver, new QEvent(drainEventType()));
    }

    static QEvent::Type drainEventType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    // Runs the tasks queued before the drain began, then those that they queued, for at most
    // eight such rounds: a chain of continuations costs one turn of the loop rather than one per
    // link, and a chain that keeps scheduling itself still cannot starve it. While tasks remain
    // queued another drain is posted, so that a task waiting in a nested event loop does not
    // hold back the tasks behind it.
    void drain()
    {
        quint64 last;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_drainPosted = false;
            last = m_posted;
        }
        int rounds = 8;
        for (;;) {
            std::unique_ptr<Task> task;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_head && m_head->m_sequence > last && --rounds > 0)
                    last = m_posted;
                if (!m_head || m_head->m_sequence > last)
                    return;
                task.reset(std::exchange(m_head, m_head->m_nextTask));
                if (!m_head)
                    m_tail = nullptr;
                else if (!m_drainPosted)
                    postDrain();
            }
            task->run();
        }
    }

    std::mutex m_mutex;
    Receiver *m_receiver;
    Task *m_head = nullptr;
    Task *m_tail = nullptr;
    quint64 m_posted = 0;
    bool m_drainPosted = false;
};

enum class Status : int { Pending, Fulfilled, Rejected };

template<typename T>
class PromiseData;
template<typename T>
using DataPtr = std::shared_ptr<PromiseData<T>>;

class NodeBase
{
public:
    NodeBase() = default;
    virtual ~NodeBase() = default;
    Q_DISABLE_COPY_MOVE(NodeBase)

    NodeBase *next = nullptr;

    // Freeing a pending promise frees what waits for it, which may hold further pending promises.
    // The outermost free on this thread frees the nodes in turn, so the stack stays flat however
    // long the chain.
    static void release(NodeBase *nodes) noexcept
    {
        struct Pending
        {
            NodeBase *head = nullptr;
            bool active = false;
        };
        thread_local Pending pending;
        if (!nodes)
            return;
        NodeBase *tail = nodes;
        while (tail->next)
            tail = tail->next;
        tail->next = pending.head;
        pending.head = nodes;
        if (pending.active)
            return;
        pending.active = true;
        while (pending.head)
            delete std::exchange(pending.head, pending.head->next);
        pending.active = false;
    }
};

// Something waiting for a promise to settle. Nodes hold what comes after them, never the promise
// they wait for, so a promise that nobody can settle any more frees its whole chain.
template<typename T>
class Node : public NodeBase
{
public:
    // Called once the promise has settled; takes ownership of the node.
    virtual void notify(const DataPtr<T> &source) = 0;

    Node *nextNode() const noexcept { return static_cast<Node *>(next); }
};

// A node that runs on the registering thread's event loop.
template<typename T>
class PostedNode : public Node<T>, public Task
{
public:
    PostedNode() : m_dispatcher(ThreadDispatcher::current()) { }

    void notify(const DataPtr<T> &source) final
    {
        m_source = source;
        const std::shared_ptr<ThreadDispatcher> dispatcher = std::move(m_dispatcher);
        dispatcher->post(this);
    }

protected:
    DataPtr<T> m_source;

private:
    std::shared_ptr<ThreadDispatcher> m_dispatcher;
};

// Wakes the registering thread; used by wait().
template<typename T>
class WakeNode final : public PostedNode<T>
{
public:
    void run() override { }
};

// A node that runs at once on whichever thread settles the promise; only for our own plumbing,
// never for user code.
template<typename T, typename F>
class CallbackNode final : public Node<T>
{
public:
    template<typename Fn>
    explicit CallbackNode(Fn &&fn) : m_fn(std::forward<Fn>(fn))
    {
    }

    void notify(const DataPtr<T> &source) override
    {
        const std::unique_ptr<CallbackNode> self(this);
        m_fn(source);
    }

private:
    F m_fn;
};

// Settling a promise can settle the promises that follow it, and so on down a chain. Those
// settlements are queued and handled in turn by the outermost one on this thread, so the stack
// does not grow with the length of the chain.
class SettleQueue
{
public:
    class Job
    {
    public:
        Job() = default;
        virtual ~Job() = default;
        Q_DISABLE_COPY_MOVE(Job)
        virtual void run() = 0;

    private:
        friend class SettleQueue;
        Job *m_next = nullptr;
    };

    static SettleQueue &current()
    {
        thread_local SettleQueue queue;
        return queue;
    }

    bool isRunning() const noexcept { return m_running; }

    void push(Job *job) noexcept
    {
        if (m_tail)
            m_tail->m_next = job;
        else
            m_head = job;
        m_tail = job;
    }

    template<typename F>
    void run(F &&first)
    {
        struct Guard
        {
            SettleQueue &queue;
            ~Guard()
            {
                // Only reached early when a job throws; what is left is dropped, not run.
                while (queue.m_head)
                    delete queue.pop();
                queue.m_running = false;
            }
        } guard { *this };
        m_running = true;
        first();
        while (m_head)
            std::unique_ptr<Job>(pop())->run();
    }

private:
    Job *pop() noexcept
    {
        Job *job = std::exchange(m_head, m_head->m_next);
        if (!m_head)
            m_tail = nullptr;
        return job;
    }

    Job *m_head = nullptr;
    Job *m_tail = nullptr;
    bool m_running = false;
};

template<typename T>
struct ValueStorage
{
    std::optional<T> value;
};

template<>
struct ValueStorage<void>
{
};

template<typename T>
class PromiseData : public ValueStorage<T>
{
public:
    PromiseData() = default;
    ~PromiseData()
    {
        NodeBase::release(m_head);
    }
    Q_DISABLE_COPY_MOVE(PromiseData)

    Status status() const noexcept { return static_cast<Status>(m_status.load(std::memory_order_acquire)); }
    // Valid once the promise is rejected.
    const std::exception_ptr &error() const noexcept { return m_error; }

    static void addNode(const DataPtr<T> &data, Node<T> *node)
    {
        {
            std::lock_guard<std::mutex> lock(data->m_mutex);
            if (data->m_status.load(std::memory_order_relaxed) == int(Status::Pending)) {
                if (data->m_tail)
                    data->m_tail->next = node;
                else
                    data->m_head = node;
                data->m_tail = node;
                return;
            }
        }
        node->notify(data);
    }

    template<typename... Args>
    static bool fulfill(const DataPtr<T> &data, Args &&...args)
    {
        Node<T> *nodes;
        {
            std::lock_guard<std::mutex> lock(data->m_mutex);
            if (data->m_status.load(std::memory_order_relaxed) != int(Status::Pending))
                return false;
            if constexpr (!std::is_void_v<T>)
                data->value.emplace(std::forward<Args>(args)...);
            data->m_status.store(int(Status::Fulfilled), std::memory_order_release);
            nodes = data->takeNodes();
        }
        notifyAll(data, nodes);
        return true;
    }

    static bool reject(const DataPtr<T> &data, std::exception_ptr error)
    {
        if (!error)
            error = std::make_exception_ptr(QtPromise::QPromiseUndefinedException());
        Node<T> *nodes;
        {
            std::lock_guard<std::mutex> lock(data->m_mutex);
            if (data->m_status.load(std::memory_order_relaxed) != int(Status::Pending))
                return false;
            data->m_error = std::move(error);
            data->m_status.store(int(Status::Rejected), std::memory_order_release);
            nodes = data->takeNodes();
        }
        notifyAll(data, nodes);
        return true;
    }

    // Settles data as source, which has settled, did.
    static void adopt(const DataPtr<T> &data, const PromiseData &source)
    {
        if (source.status() == Status::Rejected) {
            reject(data, source.m_error);
            return;
        }
        try {
            if constexpr (std::is_void_v<T>)
                fulfill(data);
            else
                fulfill(data, *source.value);
        } catch (...) {
            reject(data, std::current_exception());
        }
    }

private:
    Node<T> *takeNodes()
    {
        m_tail = nullptr;
        return std::exchange(m_head, nullptr);
    }

    class Notification final : public SettleQueue::Job
    {
    public:
        Notification(DataPtr<T> data, Node<T> *nodes) : m_data(std::move(data)), m_nodes(nodes) { }
        ~Notification() override
        {
            NodeBase::release(m_nodes);
        }
        void run() override { notifyNodes(m_data, std::exchange(m_nodes, nullptr)); }

    private:
        DataPtr<T> m_data;
        Node<T> *m_nodes;
    };

    static void notifyNodes(const DataPtr<T> &data, Node<T> *node)
    {
        while (node)
            std::exchange(node, node->nextNode())->notify(data);
    }

    static void notifyAll(const DataPtr<T> &data, Node<T> *nodes)
    {
        if (!nodes)
            return;
        SettleQueue &queue = SettleQueue::current();
        if (queue.isRunning()) {
            queue.push(new Notification(data, nodes));
            return;
        }
        queue.run([&]() { notifyNodes(data, nodes); });
    }

    std::mutex m_mutex;
    std::atomic<int> m_status { int(Status::Pending) };
    std::exception_ptr m_error;
    Node<T> *m_head = nullptr;
    Node<T> *m_tail = nullptr;
};

template<typename T, typename F>
void addCallback(const DataPtr<T> &data, F &&fn)
{
    PromiseData<T>::addNode(data, new CallbackNode<T, std::decay_t<F>>(std::forward<F>(fn)));
}

// target takes the outcome of source once source settles.
template<typename T>
void follow(const DataPtr<T> &source, DataPtr<T> target)
{
    addCallback<T>(source, [target = std::move(target)](const DataPtr<T> &settled) {
        PromiseData<T>::adopt(target, *settled);
    });
}

// Shared by the resolve and reject functors of one promise. It lets go of the promise once the
// promise has settled, so functors kept in long-lived connections do not keep its value alive.
template<typename T>
class ResolverContext
{
public:
    explicit ResolverContext(DataPtr<T> data) : m_data(std::move(data)) { }

    template<typename... Args>
    void fulfill(Args &&...args)
    {
        if (const DataPtr<T> data = current()) {
            PromiseData<T>::fulfill(data, std::forward<Args>(args)...);
            release();
        }
    }

    void reject(std::exception_ptr error)
    {
        if (const DataPtr<T> data = current()) {
            PromiseData<T>::reject(data, std::move(error));
            release();
        }
    }

private:
    DataPtr<T> current()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_data;
    }

    void release()
    {
        DataPtr<T> data;
        std::lock_guard<std::mutex> lock(m_mutex);
        data.swap(m_data);
    }

    std::mutex m_mutex;
    DataPtr<T> m_data;
};

struct PromiseAccess
{
    template<typename T>
    static const DataPtr<T> &data(const QtPromise::QPromiseBase<T> &promise)
    {
        return promise.m_d;
    }

    template<typename T>
    static QtPromise::QPromise<T> make(DataPtr<T> data)
    {
        return QtPromise::QPromise<T>(std::move(data));
    }

    template<typename T>
    static QtPromise::QPromiseResolve<T> resolver(const std::shared_ptr<ResolverContext<T>> &context)
    {
        return QtPromise::QPromiseResolve<T>(context);
    }

    template<typename T>
    static QtPromise::QPromiseReject<T> rejecter(const std::shared_ptr<ResolverContext<T>> &context)
    {
        return QtPromise::QPromiseReject<T>(context);
    }
};

template<typename T>
struct PromiseTraits
{
    static constexpr bool isPromise = false;
    using ValueType = T;
};

template<typename T>
struct PromiseTraits<QtPromise::QPromise<T>>
{
    static constexpr bool isPromise = true;
    using ValueType = T;
};

// A continuation of a QPromise<T> takes const T& or nothing.
template<typename T, typename F>
struct ContinuationTraits
{
    static constexpr bool takesValue = std::is_invocable_v<F &, const T &>;
    using RawResult = std::decay_t<typename std::conditional_t<takesValue, std::invoke_result<F &, const T &>,
                                                               std::invoke_result<F &>>::type>;
    using ResultType = typename PromiseTraits<RawResult>::ValueType;
};

template<typename F>
struct ContinuationTraits<void, F>
{
    static constexpr bool takesValue = false;
    using RawResult = std::decay_t<std::invoke_result_t<F &>>;
    using ResultType = typename PromiseTraits<RawResult>::ValueType;
};

template<typename F>
struct FunctionArgs : FunctionArgs<decltype(&F::operator())>
{
};

template<typename R, typename A, typename... Rest>
struct FunctionArgs<R (*)(A, Rest...)>
{
    using First = A;
};

template<typename R, typename A, typename... Rest>
struct FunctionArgs<R (*)(A, Rest...) noexcept> : FunctionArgs<R (*)(A, Rest...)>
{
};

template<typename R, typename A, typename... Rest>
struct FunctionArgs<R(A, Rest...)> : FunctionArgs<R (*)(A, Rest...)>
{
};

template<typename R, typename C, typename A, typename... Rest>
struct FunctionArgs<R (C::*)(A, Rest...)> : FunctionArgs<R (*)(A, Rest...)>
{
};

template<typename R, typename C, typename A, typename... Rest>
struct FunctionArgs<R (C::*)(A, Rest...) const> : FunctionArgs<R (*)(A, Rest...)>
{
};

template<typename R, typename C, typename A, typename... Rest>
struct FunctionArgs<R (C::*)(A, Rest...) noexcept> : FunctionArgs<R (*)(A, Rest...)>
{
};

template<typename R, typename C, typename A, typename... Rest>
struct FunctionArgs<R (C::*)(A, Rest...) const noexcept> : FunctionArgs<R (*)(A, Rest...)>
{
};

template<typename F>
struct FirstArgument
{
    using type = std::decay_t<typename FunctionArgs<std::decay_t<F>>::First>;
};

template<typename T>
struct Identity
{
    using type = T;
};

// A rejection handler takes const E& (it catches E and what derives from it) or nothing (it
// catches everything).
template<typename H>
struct HandlerTraits
{
    static constexpr bool catchesAll = std::is_invocable_v<H &>;
    using ErrorType = typename std::conditional_t<catchesAll, Identity<void>, FirstArgument<H>>::type;
};

struct ResolverTag
{
};

template<typename F, typename T>
inline constexpr bool isResolverV =
        std::is_invocable_v<F &, const QtPromise::QPromiseResolve<T> &, const QtPromise::QPromiseReject<T> &>
        || std::is_invocable_v<F &, const QtPromise::QPromiseResolve<T> &>;

// Calls f with args and settles target with what it returns: a value, nothing, or a promise to follow.
template<typename R, typename F, typename... Args>
void invokeAndSettle(const DataPtr<R> &target, F &f, const Args &...args)
{
    using Raw = std::decay_t<std::invoke_result_t<F &, const Args &...>>;
    if constexpr (PromiseTraits<Raw>::isPromise) {
        static_assert(std::is_same_v<typename PromiseTraits<Raw>::ValueType, R>,
                      "the handler's promise must have the value type of the promise it settles");
        follow<R>(PromiseAccess::data(f(args...)), target);
    } else if constexpr (std::is_void_v<Raw>) {
        static_assert(std::is_void_v<R>, "a handler returning nothing can only settle a QPromise<void>");
        f(args...);
        PromiseData<R>::fulfill(target);
    } else {
        static_assert(!std::is_void_v<R>, "a handler of a QPromise<void> must return nothing");
        PromiseData<R>::fulfill(target, f(args...));
    }
}

template<typename R, typename F, typename... Args>
void invokeOrReject(const DataPtr<R> &target, F &f, const Args &...args)
{
    try {
        invokeAndSettle<R>(target, f, args...);
    } catch (...) {
        PromiseData<R>::reject(target, std::current_exception());
    }
}

template<typename R, typename H>
void handleRejection(const DataPtr<R> &target, H &handler, const std::exception_ptr &error)
{
    using Traits = HandlerTraits<H>;
    if constexpr (Traits::catchesAll) {
        invokeOrReject<R>(target, handler);
    } else {
        using E = typename Traits::ErrorType;
        try {
            std::rethrow_exception(error);
        } catch (const E &caught) {
            invokeOrReject<R>(target, handler, caught);
        } catch (...) {
            PromiseData<R>::reject(target, error);
        }
    }
}

// Stand-ins for a missing handler: the outcome passes through unchanged.
struct PassValue
{
};
struct PassError
{
};

template<typename T, typename R, typename F, typename H>
class ThenNode final : public PostedNode<T>
{
public:
    template<typename FF, typename HH>
    ThenNode(DataPtr<R> target, FF &&onFulfilled, HH &&onRejected)
        : m_target(std::move(target)),
          m_onFulfilled(std::forward<FF>(onFulfilled)),
          m_onRejected(std::forward<HH>(onRejected))
    {
    }

    void run() override
    {
        const PromiseData<T> &source = *this->m_source;
        if (source.status() == Status::Fulfilled) {
            if constexpr (std::is_same_v<F, PassValue>) {
                PromiseData<R>::adopt(m_target, source);
            } else if constexpr (ContinuationTraits<T, F>::takesValue) {
                invokeOrReject<R>(m_target, m_onFulfilled, *source.value);
            } else {
                invokeOrReject<R>(m_target, m_onFulfilled);
            }
        } else {
            if constexpr (std::is_same_v<H, PassError>)
                PromiseData<R>::reject(m_target, source.error());
            else
                handleRejection<R>(m_target, m_onRejected, source.error());
        }
    }

private:
    DataPtr<R> m_target;
    F m_onFulfilled;
    H m_onRejected;
};

// Runs a handler for its side effect (finally, or tap when onlyFulfilled), then passes the
// original outcome on. A throwing handler, or a rejected promise it returns, rejects instead.
template<typename T, typename H, bool onlyFulfilled>
class SideEffectNode final : public PostedNode<T>
{
public:
    template<typename HH>
    SideEffectNode(DataPtr<T> target, HH &&handler) : m_target(std::move(target)), m_handler(std::forward<HH>(handler))
    {
    }

    void run() override
    {
        const PromiseData<T> &source = *this->m_source;
        if (onlyFulfilled && source.status() == Status::Rejected) {
            PromiseData<T>::reject(m_target, source.error());
            return;
        }
        using Raw = typename Traits::RawResult;
        try {
            if constexpr (PromiseTraits<Raw>::isPromise) {
                using U = typename PromiseTraits<Raw>::ValueType;
                const Raw inner = call(source);
                addCallback<U>(PromiseAccess::data(inner),
                               [source = this->m_source, target = m_target](const DataPtr<U> &settled) {
                                   if (settled->status() == Status::Rejected)
                                       PromiseData<T>::reject(target, settled->error());
                                   else
                                       PromiseData<T>::adopt(target, *source);
                               });
                return;
            } else {
                call(source);
            }
        } catch (...) {
            PromiseData<T>::reject(m_target, std::current_exception());
            return;
        }
        PromiseData<T>::adopt(m_target, source);
    }

private:
    // finally's handler takes nothing; tap's may take the value.
    using Traits = ContinuationTraits<std::conditional_t<onlyFulfilled, T, void>, H>;

    decltype(auto) call(const PromiseData<T> &source)
    {
        if constexpr (Traits::takesValue)
            return m_handler(*source.value);
        else
            return m_handler();
    }

    DataPtr<T> m_target;
    H m_handler;
};

} // namespace QtPromisePrivate

#endif // QTPROMISE_QPROMISEDETAIL_H
