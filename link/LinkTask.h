// A job on the board link written as straight code: a coroutine that co_awaits each exchange
// (BoardLink::exchange) and is resumed by the event that decides it (a reply, the clock, Close).
// Nothing waits in a loop of its own, so no dialog, menu or drag can hold a job up, and no
// handler that runs meanwhile can find the link half-way through an exchange.
//
// A task starts when it is awaited, or when start() is called on one that stands alone; it owns
// its coroutine and destroys it with itself. Name a task before awaiting it where it is chosen by
// ?: (g++ 12 destroys the chosen one too early in `co_await (c ? a() : b())`).
#pragma once

// moc reads the declarations of the windows that hold tasks, and cannot read the standard
// library's coroutine headers: it sees the name alone.
#ifdef Q_MOC_RUN
template <typename T = void>
class LinkTask;
#else

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

template <typename T = void>
class LinkTask;

namespace link_task {

struct PromiseBase {
    std::coroutine_handle<> continuation; // the task that awaits this one
    std::function<void()> finished;       // for a task started on its own
    std::exception_ptr exception;

    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> handle) noexcept
        {
            PromiseBase &promise = handle.promise();
            if (promise.continuation)
                return promise.continuation;
            // The callback may destroy this task: nothing of it is touched afterwards.
            if (std::function<void()> finished = std::move(promise.finished))
                finished();
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { exception = std::current_exception(); }
};

template <typename T>
struct Promise : PromiseBase {
    std::optional<T> value;
    LinkTask<T> get_return_object();
    template <typename U>
    void return_value(U &&result)
    {
        value.emplace(std::forward<U>(result));
    }
    T take()
    {
        if (exception)
            std::rethrow_exception(exception);
        return std::move(*value);
    }
};

template <>
struct Promise<void> : PromiseBase {
    LinkTask<void> get_return_object();
    void return_void() noexcept {}
    void take()
    {
        if (exception)
            std::rethrow_exception(exception);
    }
};

} // namespace link_task

template <typename T>
class [[nodiscard]] LinkTask {
public:
    using promise_type = link_task::Promise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    LinkTask() = default;
    explicit LinkTask(Handle handle)
        : m_handle(handle)
    {
    }
    LinkTask(LinkTask &&other) noexcept
        : m_handle(std::exchange(other.m_handle, {}))
    {
    }
    LinkTask &operator=(LinkTask &&other) noexcept
    {
        if (this != &other) {
            if (m_handle)
                m_handle.destroy();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    LinkTask(const LinkTask &) = delete;
    LinkTask &operator=(const LinkTask &) = delete;
    ~LinkTask()
    {
        if (m_handle)
            m_handle.destroy();
    }

    explicit operator bool() const { return bool(m_handle); }
    bool done() const { return !m_handle || m_handle.done(); }

    // Awaited by another task: runs until it ends, then that task goes on with its result.
    bool await_ready() const noexcept { return !m_handle || m_handle.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept
    {
        m_handle.promise().continuation = awaiting;
        return m_handle;
    }
    T await_resume() { return m_handle.promise().take(); }

    // Runs a task that stands alone until its first exchange; finished is called when it ends.
    void start(std::function<void()> finished)
    {
        m_handle.promise().finished = std::move(finished);
        m_handle.resume();
    }
    // After it ended: its result, or the exception that ended it.
    T result() { return m_handle.promise().take(); }

private:
    Handle m_handle;
};

template <typename T>
LinkTask<T> link_task::Promise<T>::get_return_object()
{
    return LinkTask<T>(LinkTask<T>::Handle::from_promise(*this));
}

inline LinkTask<void> link_task::Promise<void>::get_return_object()
{
    return LinkTask<void>(LinkTask<void>::Handle::from_promise(*this));
}

#endif // Q_MOC_RUN
