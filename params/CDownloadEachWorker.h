#pragma once
// The one-by-one download ("逐个下发") of the parameter window: a worker
// thread runs the one-by-one download (params/EachDownload.h: registers
// 1..n-1, single-register writes, a 5 ms pause after each) and posts its
// progress to the window that started it (WM_DOWNLOAD_PROGRESS with the
// position a + 1 once the drive took register a; WM_DOWNLOAD_DONE at the
// end). It never touches a widget. Register 0 is not written.
//
// A register the drive refuses (an exception reply) is noted and the run goes on with
// the next (its progress notice has 0 as second parameter: not taken); a
// write the link cannot get through ends the run there, and the registers
// after it are not sent. Both are kept for the window (refusals(), failure()),
// which tells the user once, when WM_DOWNLOAD_DONE arrives; a stopped run
// keeps neither.
//
// The worker works on a copy of the values taken at the start, on the
// program's worker thread (common/WorkerThread.h). stop() asks it to end after
// the write in progress (a pause ends at once); the destructor stops and
// joins it, so it is gone before its window is.

#include "params/EachDownload.h"

#include "common/WorkerThread.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

class CLinkport;

class CDownloadEachWorker {
public:
    using Failure = eachdownload::Failure;
    using Refusal = eachdownload::Refusal;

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
    // Why the last run ended early; empty for a run that wrote every
    // register or was stopped. Read once the run has ended.
    std::optional<Failure> failure() const;
    // The registers the drive refused in the last run, in order. Read once
    // the run has ended.
    std::vector<Refusal> refusals() const;

private:
    void run(const WorkerThread::Stop &stop, CLinkport *link, std::uint8_t device,
             const std::vector<std::int16_t> &values, QObject *notify);

    // Cleared just before the run's end is posted (the thread returns right
    // after), so a start on that notice is taken.
    std::atomic<bool> m_bRunning{false};
    mutable std::mutex m_mutex;
    std::optional<Failure> m_failure; // guarded by m_mutex
    std::vector<Refusal> m_refusals;  // guarded by m_mutex
    WorkerThread m_thread;            // last: gone before what the run uses
};
