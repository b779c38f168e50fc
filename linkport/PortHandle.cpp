#include "linkport/PortHandle.h"

#include "linkport/ReplyCheck.h"

#include <modbus.h>

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace linkport {

namespace {

// Longest silence allowed inside one reply. A character takes about 1 ms at
// 9600 baud, so this only ends replies that stopped half way.
constexpr std::uint32_t kByteTimeoutUs = 50000;

std::atomic<bool> g_checkHangUp{true};
std::atomic<bool> g_checkNode{true};
std::atomic<bool> g_checkIo{true};

LinkFailure lineFailure(int err)
{
    return {LinkErrorKind::Io, "serial port failed while waiting for the line to fall silent", 0,
            err};
}

} // namespace

void setLostPortChecks(const LostPortChecks &checks)
{
    g_checkHangUp = checks.hangUp;
    g_checkNode = checks.vanishedNode;
    g_checkIo = checks.failedIo;
}

// EIO from a pty whose other side hung up or a tty hung up on unplugging,
// ENXIO or ENODEV from a device that is gone, ECONNRESET for a read that
// returned nothing (libmodbus's word for end of file).
bool portGoneErrno(int err)
{
    if (!g_checkIo)
        return false;
    return err == EIO || err == ENXIO || err == ENODEV || err == ECONNRESET || err == EBADF;
}

PortHandle::~PortHandle() { close(); }

int PortHandle::fd() const { return modbus_get_socket(m_ctx); }

bool PortHandle::open(const LinkSettings &settings, std::string &error)
{
    // Nobody else may use the port while it carries our exchanges. The lock
    // is taken on a descriptor of its own before libmodbus changes the line
    // settings, so a refused open leaves the other user's line alone; it keeps
    // out other masters of this kind (root included), exclusive mode every
    // other unprivileged program.
    const std::string &port = settings.port;
    const int lockFd = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (lockFd < 0) {
        const int err = errno;
        error = port + ": " + (err == EBUSY ? "in use by another program"
                                            : std::string(std::strerror(err)));
        return false;
    }
    if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        error = port + ": in use by another program";
        ::close(lockFd);
        return false;
    }
    modbus_t *ctx = modbus_new_rtu(port.c_str(), settings.baud, settings.parity, settings.dataBits,
                                   settings.stopBits);
    if (!ctx) {
        error = "cannot use " + port + ": " + std::strerror(errno);
        ::close(lockFd);
        return false;
    }
    if (modbus_connect(ctx) == -1) {
        error = port + ": " + std::strerror(errno);
        modbus_free(ctx);
        ::close(lockFd);
        return false;
    }
    const int portFd = modbus_get_socket(ctx);
    ioctl(portFd, TIOCEXCL);
    // USB serial adapters hold each reply back by up to 16 ms unless asked
    // for low latency. Drivers without the setting (a pty) refuse the query;
    // the port works as it is.
    serial_struct serial{};
    if (ioctl(portFd, TIOCGSERIAL, &serial) == 0 && !(serial.flags & ASYNC_LOW_LATENCY)) {
        serial.flags |= ASYNC_LOW_LATENCY;
        ioctl(portFd, TIOCSSERIAL, &serial);
    }
    modbus_set_error_recovery(ctx, MODBUS_ERROR_RECOVERY_NONE);
    m_lockFd = lockFd;
    m_ctx = ctx;
    m_path = port;
    error.clear();
    return true;
}

void PortHandle::close()
{
    if (!m_ctx)
        return;
    // Exclusive use outlives our descriptor while another one stays open (a
    // pty's own end), so give it up explicitly.
    ioctl(fd(), TIOCNXCL);
    modbus_close(m_ctx);
    modbus_free(m_ctx);
    m_ctx = nullptr;
    ::close(m_lockFd); // releases the lock
    m_lockFd = -1;
}

void PortHandle::setTimeout(int ms)
{
    if (!m_ctx)
        return;
    modbus_set_response_timeout(m_ctx, ms / 1000, (ms % 1000) * 1000u);
    const std::uint32_t byteUs = std::min<std::uint32_t>(kByteTimeoutUs, ms * 1000u);
    modbus_set_byte_timeout(m_ctx, 0, byteUs);
}

bool PortHandle::setStation(int station) { return modbus_set_slave(m_ctx, station) != -1; }

bool PortHandle::gone() const
{
    if (!m_ctx)
        return false;
    const int portFd = fd();
    if (g_checkHangUp) {
        pollfd p{portFd, POLLIN, 0};
        if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
            return true;
    }
    if (!g_checkNode)
        return false;
    // The device node gone, or its path (a symbolic link) naming another
    // device now: the one held is no longer the one chosen.
    struct stat held {}, named {};
    if (fstat(portFd, &held) != 0)
        return true;
    if (stat(m_path.c_str(), &named) != 0)
        return errno == ENOENT || errno == ENOTDIR || errno == ENXIO || errno == ENODEV;
    return named.st_rdev != held.st_rdev;
}

void PortHandle::dropInput() { tcflush(fd(), TCIFLUSH); }

void PortHandle::drain() { tcdrain(fd()); }

MaybeFailure PortHandle::send(const std::uint8_t *request, int length)
{
    if (modbus_send_raw_request(m_ctx, request, length) != -1)
        return std::nullopt;
    const int err = errno;
    return LinkFailure{LinkErrorKind::Io,
                       std::string("cannot write to the serial port: ") + modbus_strerror(err), 0,
                       err};
}

MaybeFailure PortHandle::receive(std::chrono::milliseconds wait, std::vector<std::uint8_t> &bytes)
{
    pollfd p{fd(), POLLIN, 0};
    const int rc = poll(&p, 1, static_cast<int>(wait.count()));
    if (rc < 0 && errno == EINTR)
        return std::nullopt;
    if (rc < 0)
        return lineFailure(errno);
    if (rc > 0 && !(p.revents & POLLIN))
        return lineFailure(0); // hung up: the lost-port checks tell
    if (rc == 0)
        return std::nullopt;
    std::uint8_t buf[256];
    const ssize_t n = read(fd(), buf, sizeof buf);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return std::nullopt;
    if (n <= 0)
        return lineFailure(n < 0 ? errno : ECONNRESET);
    bytes.insert(bytes.end(), buf, buf + n);
    return std::nullopt;
}

MaybeFailure PortHandle::receiveReply(std::uint8_t *rsp, int &length, int timeoutMs, int station)
{
    length = modbus_receive_confirmation(m_ctx, rsp);
    if (length == -1)
        return failureFromErrno(errno, station, timeoutMs);
    return std::nullopt;
}

} // namespace linkport
