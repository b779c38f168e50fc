#include "params/CDownloadEachWorker.h"

#include "common/PostedMessage.h"
#include "linkport/CLinkport.h"

#include <chrono>

CDownloadEachWorker::~CDownloadEachWorker() { join(); }

bool CDownloadEachWorker::start(CLinkport *link, std::uint8_t device,
                                std::vector<std::int16_t> values, QObject *notify)
{
    if (m_bRunning.load())
        return false;
    if (m_thread.joinable())
        m_thread.join(); // the previous run has ended; collect its thread
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = false;
    }
    m_bRunning = true;
    m_thread = std::thread(&CDownloadEachWorker::run, this, link, device, std::move(values), notify);
    return true;
}

void CDownloadEachWorker::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_wake.notify_all();
}

void CDownloadEachWorker::join()
{
    stop();
    if (m_thread.joinable())
        m_thread.join();
}

void CDownloadEachWorker::run(CLinkport *link, std::uint8_t device,
                              std::vector<std::int16_t> values, QObject *notify)
{
    const int n = static_cast<int>(values.size());
    for (int a = 1; a < n; ++a) {
        const std::int16_t answer =
            link ? link->WriteValue(device, static_cast<std::uint16_t>(a), values[a]) : std::int16_t(-1);
        // A failed write answers -1, so only another value tells that the
        // drive took it.
        const bool taken = link && values[a] != -1 && answer == values[a];
        postMessage(notify, WM_DOWNLOAD_PROGRESS, std::uintptr_t(a + 1), taken ? 1 : 0);
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_wake.wait_for(lock, std::chrono::milliseconds(5), [this] { return m_bStop; }))
            break;
    }
    // Not running any more before the window hears of it, so a start right
    // after the notice is taken.
    m_bRunning = false;
    postMessage(notify, WM_DOWNLOAD_DONE);
}
