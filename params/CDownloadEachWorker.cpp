#include "params/CDownloadEachWorker.h"

#include "ui/LinkFailureText.h"
#include "common/PostedMessage.h"
#include "linkport/CLinkport.h"
#include "linkport/LinkRetry.h"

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
        m_refusals.clear();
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

std::vector<CDownloadEachWorker::Refusal> CDownloadEachWorker::refusals() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refusals;
}

void CDownloadEachWorker::run(CLinkport *link, std::uint8_t device,
                              std::vector<std::int16_t> values, QObject *notify)
{
    const int n = static_cast<int>(values.size());
    for (int a = 1; a < n; ++a) {
        std::optional<Failure> failed;
        std::optional<Refusal> refused;
        try {
            if (!link)
                throw CLinkError(LinkErrorKind::PortClosed, "no link");
            linkretry::writeValue(*link, device, static_cast<std::uint16_t>(a), values[a]);
        } catch (const CLinkError &e) {
            // The drive answered: the line works, the next register may go.
            if (e.kind() == LinkErrorKind::Exception)
                refused = Refusal{a, values[a], linkfailure::causeText(e, link)};
            else
                failed = Failure{a, n - 1, linkfailure::causeText(e, link)};
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        if (failed) {
            // The registers after it are not sent: a port that went away
            // fails every one of them, and a line that lost the reply twice
            // is to be looked at before the rest goes.
            if (!m_bStop)
                m_failure = failed;
            break;
        }
        if (refused)
            m_refusals.push_back(*refused);
        lock.unlock();
        postMessage(notify, WM_DOWNLOAD_PROGRESS, std::uintptr_t(a + 1), refused ? 0 : 1);
        lock.lock();
        if (m_wake.wait_for(lock, std::chrono::milliseconds(5), [this] { return m_bStop; }))
            break;
    }
    {
        // A stopped run (its window closes, the program ends) tells nothing.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bStop)
            m_refusals.clear();
    }
    // Not running any more before the window hears of it, so a start right
    // after the notice is taken.
    m_bRunning = false;
    postMessage(notify, WM_DOWNLOAD_DONE);
}
