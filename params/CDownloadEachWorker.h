#pragma once
// The one-by-one download ("逐个下发"): a worker thread writes the registers
// 1..n-1 with single-register writes, pausing 5 ms after each, and posts its
// progress to the window that started it (WM_DOWNLOAD_PROGRESS with the
// position a + 1 after register a, and 1 as second parameter when the drive
// answered that it took the value; WM_DOWNLOAD_DONE at the end). It never
// touches a widget. Register 0 is not written.
//
// The worker works on a copy of the values taken at the start. stop() asks it
// to end after the write in progress; the destructor stops and joins it, so it
// is gone before its window is.

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class CLinkport;

class CDownloadEachWorker {
public:
    CDownloadEachWorker() = default;
    ~CDownloadEachWorker();
    CDownloadEachWorker(const CDownloadEachWorker &) = delete;
    CDownloadEachWorker &operator=(const CDownloadEachWorker &) = delete;

    // Starts writing values[1..] to the drive; false (and nothing started)
    // while a previous run has not ended.
    bool start(CLinkport *link, std::uint8_t device, std::vector<std::int16_t> values,
               QObject *notify);
    // Asks the run to end; returns at once.
    void stop();
    // Stops the run and waits for its thread to end.
    void join();
    // True from start() until the thread has ended.
    bool isRunning() const { return m_bRunning.load(); }

private:
    void run(CLinkport *link, std::uint8_t device, std::vector<std::int16_t> values,
             QObject *notify);

    std::thread m_thread;
    std::atomic<bool> m_bRunning{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bStop = false; // guarded by m_mutex
};
