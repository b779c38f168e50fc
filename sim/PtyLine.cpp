#include "sim/PtyLine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace drivesim {

namespace {

bool sameSettings(const termios &a, const termios &b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

} // namespace

PtyLine::~PtyLine() { close(); }

bool PtyLine::open(std::string *error)
{
    auto fail = [&](const char *what) {
        if (error)
            *error = std::string(what) + ": " + std::strerror(errno);
        close();
        return false;
    };
    close();
    // Non-blocking, so that a reply nobody reads cannot hold up the simulator.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0)
        return fail("cannot open a pseudo-terminal");
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0)
        return fail("cannot unlock the pseudo-terminal");
    char name[128];
    if (ptsname_r(m_master, name, sizeof name) != 0)
        return fail("cannot name the pseudo-terminal");
    m_path = name;
    if (!openOwnEnd())
        return fail("cannot open the pseudo-terminal's slave side");
    // Raw line: no echo of the master's replies, no byte translation.
    tcgetattr(m_slave, &m_fresh);
    cfmakeraw(&m_fresh);
    tcsetattr(m_slave, TCSANOW, &m_fresh);
    tcgetattr(m_slave, &m_fresh); // as the pty keeps it
    // Without the notice the line is looked at on every idle step instead.
    m_notice = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_notice >= 0 && inotify_add_watch(m_notice, name, IN_CLOSE_WRITE) < 0) {
        ::close(m_notice);
        m_notice = -1;
    }
    return true;
}

bool PtyLine::openOwnEnd()
{
    m_slave = ::open(m_path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    return m_slave >= 0;
}

bool PtyLine::addName(const std::string &linkPath, std::string *error)
{
    std::lock_guard lock(m_namesMutex);
    if (m_master < 0 || symlink(m_path.c_str(), linkPath.c_str()) != 0) {
        if (error)
            *error = "cannot name the pseudo-terminal " + linkPath + ": " +
                     (m_master < 0 ? std::string("not open") : std::string(std::strerror(errno)));
        return false;
    }
    m_names.push_back(linkPath);
    return true;
}

void PtyLine::close()
{
    // The names go first: after the closes below, /dev/pts/N may be handed
    // out again at any moment.
    std::lock_guard lock(m_namesMutex);
    for (const std::string &name : m_names) {
        // Only while it still names this pty (it may name a new drive's).
        char target[256];
        const ssize_t n = readlink(name.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, std::size_t(n)) == m_path)
            unlink(name.c_str());
    }
    m_names.clear();
    for (int *fd : {&m_master, &m_slave, &m_notice})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

bool PtyLine::tidyIfLeft()
{
    if (m_master < 0)
        return false;
    if (m_notice >= 0) {
        char events[4096];
        while (read(m_notice, events, sizeof events) > 0) {
        }
    }
    // What a gone master left, to tell whether another has set the line by
    // the time it would be put back.
    termios left{};
    const bool known = m_slave >= 0 && tcgetattr(m_slave, &left) == 0;
    // The master side sees a hang-up once no descriptor of the slave side is
    // open, so the simulator's own is given up for a moment to look. A
    // master's exclusive use would keep an unprivileged simulator from
    // opening it again: it is lifted first, and given back to a master still
    // there.
    int exclusive = 0;
    if (m_slave >= 0) {
        if (ioctl(m_slave, TIOCGEXCL, &exclusive) == 0 && exclusive)
            ioctl(m_slave, TIOCNXCL);
        ::close(m_slave);
        m_slave = -1;
    }
    pollfd p{m_master, POLLIN, 0};
    const bool gone = poll(&p, 1, 0) == 1 && (p.revents & POLLHUP);
    // Fails only when a master came meanwhile and took the line for itself;
    // the next look tries again.
    if (!openOwnEnd())
        return false;
    if (!gone) {
        if (exclusive)
            ioctl(m_slave, TIOCEXCL);
        return false;
    }
    // Checked right before: a master that came since the look has set the
    // line as it wants.
    termios now{};
    if (tcgetattr(m_slave, &now) == 0 && !sameSettings(now, m_fresh) &&
        (!known || sameSettings(now, left)))
        tcsetattr(m_slave, TCSANOW, &m_fresh);
    // Replies the gone master never read; a request of the next one is
    // answered only after this.
    tcflush(m_slave, TCIFLUSH);
    tcflow(m_slave, TCOON);     // output it may have suspended
    return true;
}

int PtyLine::unread() const
{
    int n = 0;
    return m_slave >= 0 && ioctl(m_slave, TIOCINQ, &n) == 0 ? n : -1;
}

} // namespace drivesim
