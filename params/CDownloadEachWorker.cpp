#include "params/CDownloadEachWorker.h"

#include "app/ui/LinkFailureText.h"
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
        m_failure.reset();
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

std::optional<CDownloadEachWorker::Failure> CDownloadEachWorker::failure() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failure;
}

void CDownloadEachWorker::run(CLinkport *link, std::uint8_t device,
                              std::vector<std::int16_t> values, QObject *notify)
{
    const int n = static_cast<int>(values.size());
    for (int a = 1; a < n; ++a) {
        std::optional<Failure> failed;
        try {
            if (!link)
                throw CLinkError(LinkErrorKind::PortClosed, "no link");
            link->WriteRegister(device, static_cast<std::uint16_t>(a), values[a]);
        } catch (const CLinkError &e) {
            failed = Failure{a, n - 1, linkfailure::causeText(e, link),
                             e.kind() == LinkErrorKind::Exception};
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        if (failed) {
            // The registers after it are not sent: a port that went away
            // fails every one of them, and a drive that refused one value
            // is to be looked at before the rest goes.
            if (!m_bStop)
                m_failure = failed;
            break;
        }
        lock.unlock();
        postMessage(notify, WM_DOWNLOAD_PROGRESS, std::uintptr_t(a + 1), 1);
        lock.lock();
        if (m_wake.wait_for(lock, std::chrono::milliseconds(5), [this] { return m_bStop; }))
            break;
    }
    // Not running any more before the window hears of it, so a start right
    // after the notice is taken.
    m_bRunning = false;
    postMessage(notify, WM_DOWNLOAD_DONE);
}
