#pragma once
// The one way the program runs work on a thread of its own (a capture
// read-back, a one-by-one download): a body that gets a stop token, a pause
// that a stop cuts short, and an owner that can wait for the end with a bound.
//
// A worker holds the link while it runs, so it is never detached: the
// destructor asks it to stop and waits for it however long its last exchange
// takes (every exchange ends within the link's time-out). join(bound) lets an
// owner that must not block for long ask whether the body has returned yet.
//
// start(), requestStop(), stopRequested(), join() and the destructor belong
// to the owner's thread; running() and finished() may be asked from any.
// The body catches what it throws (an escaping exception ends the program).

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

class WorkerThread {
public:
    // What the body is handed: whether it is asked to end, and a pause that
    // ends early when it is.
    class Stop {
    public:
        bool requested() const noexcept { return m_token.stop_requested(); }
        // Sleeps for d unless a stop is asked for first (or already was);
        // true when the whole pause passed without one.
        bool pause(std::chrono::milliseconds d) const
        {
            std::unique_lock lock(m_owner->m_mutex);
            m_owner->m_wake.wait_for(lock, m_token, d, [] { return false; });
            return !m_token.stop_requested();
        }
        // For a body that waits on a condition of its own
        // (std::condition_variable_any takes the token).
        std::stop_token token() const noexcept { return m_token; }

    private:
        friend class WorkerThread;
        Stop(std::stop_token token, WorkerThread *owner) : m_token(std::move(token)), m_owner(owner) {}
        std::stop_token m_token;
        WorkerThread *m_owner;
    };
    using Body = std::function<void(Stop)>;

    WorkerThread() = default;
    ~WorkerThread()
    {
        requestStop();
        join();
    }
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;

    // Runs body on a new thread; false, and nothing started, while the body
    // of a previous start has not returned. Each run has a fresh stop token:
    // a stop asked for before the start does not carry over.
    bool start(Body body)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_running)
                return false;
            // Running from before the thread exists, so running() is true at
            // once and a stop right after the start reaches the body.
            m_running = true;
            m_finished = false;
        }
        if (m_thread.joinable())
            m_thread.join(); // the previous body has returned; collect its thread
        m_thread = std::jthread([this, body = std::move(body)](std::stop_token token) {
            body(Stop(std::move(token), this));
            {
                std::lock_guard lock(m_mutex);
                m_running = false;
                m_finished = true;
            }
            m_wake.notify_all();
        });
        return true;
    }

    // Asks the body to end at its next check and cuts its pause short;
    // returns at once.
    void requestStop() { m_thread.request_stop(); }
    bool stopRequested() const { return m_thread.get_stop_token().stop_requested(); }

    // From start() until the body has returned.
    bool running() const
    {
        std::lock_guard lock(m_mutex);
        return m_running;
    }
    // The body of the latest start has returned.
    bool finished() const
    {
        std::lock_guard lock(m_mutex);
        return m_finished;
    }

    // Waits up to bound for the body to return and collects its thread;
    // false when it is still busy (the thread stays ours, still joinable).
    // True at once when nothing was started.
    bool join(std::chrono::milliseconds bound)
    {
        {
            std::unique_lock lock(m_mutex);
            if (!m_wake.wait_for(lock, bound, [this] { return !m_running; }))
                return false;
        }
        if (m_thread.joinable())
            m_thread.join();
        return true;
    }
    // Waits for the body to return, however long it takes.
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable_any m_wake; // a stop, or the body's end
    bool m_running = false;             // guarded by m_mutex
    bool m_finished = false;            // guarded by m_mutex
    std::jthread m_thread;              // last: gone before what the body uses
};
