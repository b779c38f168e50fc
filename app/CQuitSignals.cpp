#include "app/CQuitSignals.h"

#include <QSocketNotifier>
#include <QWidget>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int kSignals[3] = {SIGTERM, SIGHUP, SIGINT};
std::atomic<int> s_writeFd{-1};

extern "C" void onQuitSignal(int signo)
{
    const int saved = errno;
    const int fd = s_writeFd.load();
    const char byte = static_cast<char>(signo);
    if (fd >= 0) {
        const ssize_t written = write(fd, &byte, 1); // a full pipe: a close is on its way already
        (void)written;
    }
    errno = saved;
}
} // namespace

CQuitSignals::CQuitSignals(QWidget *window) : QObject(window), m_window(window)
{
    if (s_writeFd.load() >= 0 || pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(m_fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CQuitSignals::onSignal);
    s_writeFd = m_fds[1];
    struct sigaction sa = {};
    sa.sa_handler = onQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    m_bInstalled = true;
    for (int i = 0; i < 3; ++i)
        m_bInstalled = sigaction(kSignals[i], &sa, &m_old[i]) == 0 && m_bInstalled;
}

CQuitSignals::~CQuitSignals()
{
    if (m_fds[1] < 0)
        return;
    for (int i = 0; i < 3; ++i)
        sigaction(kSignals[i], &m_old[i], nullptr);
    s_writeFd = -1;
    delete m_notifier;
    close(m_fds[0]);
    close(m_fds[1]);
}

void CQuitSignals::onSignal()
{
    char bytes[16];
    while (read(m_fds[0], bytes, sizeof bytes) > 0) {
    }
    // The window's close runs the close steps of every child window; a
    // signal that comes while it runs finds the window closing already.
    if (m_window)
        m_window->close();
}
