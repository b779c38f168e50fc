/*
 * Runs a one-by-one parameter download on a worker thread and reports to a window by posted
 * messages. start clears the last results and launches run, which hands WriteEach a step callback
 * and a pause callback; their return values decide whether it goes on. The failure and the
 * refusals are shared with the window's thread under m_mutex, while the atomic running flag
 * decides whether a new start is accepted.
 */
#include "params/CDownloadEachWorker.h"

#include "ui/LinkFailureText.h"
#include "common/PostedMessage.h"
#include "linkport/CLinkport.h"

#include <chrono>

CDownloadEachWorker::~CDownloadEachWorker() { join(); }

bool CDownloadEachWorker::start(CLinkport *link, std::uint8_t device,
                                std::vector<std::int16_t> values, QObject *notify)
{
    if (m_bRunning.load())
        return false;
    m_thread.join(); // the previous run has posted its end; collect its thread
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failure.reset();
        m_refusals.clear();
    }
    // Set before the thread starts: a short run could otherwise clear the flag first and then have
    // it set again, and every later start would be turned down.
    m_bRunning = true;
    return m_thread.start([this, link, device, values = std::move(values), notify](WorkerThread::Stop stop) {
        run(stop, link, device, values, notify);
    });
}

void CDownloadEachWorker::stop() { m_thread.requestStop(); }

void CDownloadEachWorker::join()
{
    // Without the stop request the join would wait for all the remaining registers to be written.
    stop();
    m_thread.join();
}

std::optional<CDownloadEachWorker::Failure> CDownloadEachWorker::failure() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failure;
}

std::vector<CDownloadEachWorker::Refusal> CDownloadEachWorker::refusals() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refusals;
}

void CDownloadEachWorker::run(const WorkerThread::Stop &stop, CLinkport *link, std::uint8_t device,
                              const std::vector<std::int16_t> &values, QObject *notify)
{
    const int n = static_cast<int>(values.size());
    eachdownload::Caller caller;
    caller.onStep = [&](const eachdownload::Step &step) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // An error that is not a refusal ends the run through the false below. It is recorded only
        // if no stop was asked for, since a stopped run has nothing to tell.
        if (step.error && !step.refused()) {
            if (!stop.requested())
                m_failure = Failure{step.reg, n - 1, linkfailure::causeText(*step.error, link)};
            return false;
        }
        if (step.refused())
            m_refusals.push_back(Refusal{step.reg, step.value, linkfailure::causeText(*step.error, link)});
        // Released before posting, so the mutex is not held while the notice goes out.
        lock.unlock();
        postMessage(notify, WM_DOWNLOAD_PROGRESS, std::uintptr_t(step.reg + 1), step.took() ? 1 : 0);
        return true;
    };
    caller.pause = [&stop](std::chrono::milliseconds pause) { return stop.pause(pause); };
    eachdownload::WriteEach(link, device, values, caller);
    {
        // A stopped run (its window closes, the program ends) tells nothing.
        std::lock_guard<std::mutex> lock(m_mutex);
        // Refusals noted before the stop request are dropped here, ahead of the end notice that
        // prompts the window to read them.
        if (stop.requested())
            m_refusals.clear();
    }
    // Not running any more before the window hears of it, so a start right
    // after the notice is taken.
    m_bRunning = false;
    postMessage(notify, WM_DOWNLOAD_DONE);
}
