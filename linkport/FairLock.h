#pragma once
// A first-come-first-served lock for the serial port: callers get the port in
// the order they asked for it. std::mutex gives no such promise, and a worker
// that asks again right after its exchange can keep winning, so that a caller
// on the user-interface thread waits for many exchanges instead of one.
// Meets the Lockable requirements (std::lock_guard, std::unique_lock).

#include <condition_variable>
#include <cstdint>
#include <mutex>

class FairLock {
public:
    void lock()
    {
        std::unique_lock guard(m_mutex);
        const uint64_t ticket = m_nNext++;
        m_turn.wait(guard, [&] { return m_nServing == ticket; });
    }

    // Takes the port only when nobody holds it or waits for it.
    bool try_lock()
    {
        std::lock_guard guard(m_mutex);
        if (m_nNext != m_nServing)
            return false;
        ++m_nNext;
        return true;
    }

    void unlock()
    {
        {
            std::lock_guard guard(m_mutex);
            ++m_nServing;
        }
        // Every waiter checks whether its ticket came up.
        m_turn.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_turn;
    uint64_t m_nNext = 0;    // ticket of the next caller to ask
    uint64_t m_nServing = 0; // ticket that holds the port now
};
