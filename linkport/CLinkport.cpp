// Modbus RTU master over a serial port, built on libmodbus. libmodbus frames
// the requests, adds their CRC and reads replies by length; this class checks
// each reply against its request and turns every failure into one CLinkError.
#include "linkport/CLinkport.h"

#include "common/ModbusCrc.h"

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
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kMaxReadCount = 125;  // registers in one function 3 reply
constexpr int kMaxWriteCount = 123; // registers in one function 16 request
// Longest silence allowed inside one reply. A character takes about 1 ms at
// 9600 baud, so this only ends replies that stopped half way.
constexpr uint32_t kByteTimeoutUs = 50000;

std::string format(const char *fmt, int a, int b = 0, int c = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, fmt, a, b, c);
    return text;
}

std::string upper(const char *text)
{
    std::string s = text ? text : "";
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    return s;
}

// Whole decimal number, nothing else around it.
bool parseNumber(const char *text, int &value)
{
    if (!text || !*text)
        return false;
    long v = 0;
    for (const char *p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        v = v * 10 + (*p - '0');
        if (v > 10000000)
            return false;
    }
    value = static_cast<int>(v);
    return true;
}

bool supportedBaud(int baud)
{
    static const int rates[] = {110,    300,    600,    1200,   2400,   4800,   9600,
                                19200,  38400,  57600,  115200, 230400, 460800, 500000,
                                576000, 921600, 1000000};
    return std::find(std::begin(rates), std::end(rates), baud) != std::end(rates);
}

const char *exceptionName(int code)
{
    switch (code) {
    case 1: return "illegal function";
    case 2: return "illegal data address";
    case 3: return "illegal data value";
    case 4: return "device failure";
    case 5: return "acknowledge";
    case 6: return "device busy";
    default: return "drive-specific exception";
    }
}

[[noreturn]] void throwFromErrno(int err, int station, int timeoutMs)
{
    if (err == ETIMEDOUT)
        throw CLinkError(LinkErrorKind::Timeout,
                         format("no reply from station %d within %d ms", station, timeoutMs));
    if (err == EMBBADCRC)
        throw CLinkError(LinkErrorKind::BadCrc,
                         format("the reply from station %d failed its CRC check", station));
    if (err == EMBBADSLAVE)
        throw CLinkError(LinkErrorKind::WrongAddress,
                         format("a station other than %d replied", station));
    if (err == EMBBADDATA || err == EMBBADEXC || err == EMBMDATA || err == EMBUNKEXC)
        throw CLinkError(LinkErrorKind::BadFrame,
                         std::string("malformed reply: ") + modbus_strerror(err));
    // modbus_strerror knows libmodbus's own codes (a short write) as well.
    throw CLinkError(LinkErrorKind::Io, std::string("serial port failed: ") + modbus_strerror(err));
}

void putWord(uint8_t *p, uint16_t value)
{
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value & 0xFF);
}

uint16_t getWord(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The settling marker: read one input register (function 4) at address 0.
constexpr uint8_t kMarkerFunction = 4;
// Settlings in a row that hear nothing at all before the link stops waiting
// for a drive that has never answered a marker.
constexpr int kSilentSettlesToGiveUp = 3;
// A marker not answered within this many time-outs is taken as lost: the
// link takes a drive to answer within that time or never. Until then a new
// marker would be unsafe: an answer could not be told from the old one's,
// which may come before a late reply.
constexpr int kMarkerLifetime = 8;

// Whether bytes hold the answer to a marker anywhere: a function 4 reply of
// one register, or its exception reply, with a valid CRC, from any station
// (only this master sends markers; a drive may answer from another address).
// A garbled exception reply from station counts too: nothing comes after it.
bool holdsMarkerAnswer(const std::vector<uint8_t> &bytes, int station)
{
    for (size_t i = 0; i + 5 <= bytes.size(); ++i) {
        const uint8_t *p = &bytes[i];
        const size_t left = bytes.size() - i;
        if (p[1] == (kMarkerFunction | 0x80) &&
            (modbuscrc::frameCrcOk(p, 5) || (p[0] == station && p[2] >= 1 && p[2] <= 4)))
            return true;
        if (left >= 7 && p[1] == kMarkerFunction && p[2] == 2 && modbuscrc::frameCrcOk(p, 7))
            return true;
    }
    return false;
}

// Whether a reply frame (CRC checked) answers a marker.
bool isMarkerAnswer(const uint8_t *rsp, int length)
{
    return (length == 5 && rsp[1] == (kMarkerFunction | 0x80)) ||
           (length == 7 && rsp[1] == kMarkerFunction && rsp[2] == 2);
}

// What a read, write or poll of a port that went away fails with: EIO from a
// pty whose other side hung up or a tty hung up on unplugging, ECONNRESET
// for a read that returned nothing (libmodbus's word for end of file).
bool portGoneErrno(int err)
{
    return err == EIO || err == ENXIO || err == ENODEV || err == ECONNRESET || err == EBADF;
}

CLinkError portClosed() { return CLinkError(LinkErrorKind::PortClosed, "port closed"); }

// Failures after which the drive may still send (part of) a reply.
bool leavesLineUnsettled(LinkErrorKind kind)
{
    switch (kind) {
    case LinkErrorKind::Timeout:
    case LinkErrorKind::BadCrc:
    case LinkErrorKind::WrongAddress:
    case LinkErrorKind::BadFrame:
    case LinkErrorKind::Io:
        return true;
    default:
        return false;
    }
}

} // namespace

CLinkError::CLinkError(LinkErrorKind kind, const std::string &text, int exceptionCode)
    : std::runtime_error(text), m_kind(kind), m_nExceptionCode(exceptionCode) {}

CLinkport::CLinkport() = default;

CLinkport::~CLinkport()
{
    std::lock_guard lock(m_portLock);
    closeLocked();
}

int CLinkport::ConfigCom(const char *port, const char *baud, const char *dataBits,
                         const char *parity, const char *stopBits)
{
    Settings s;
    s.port = port ? port : "";
    s.valid = false;
    const std::string par = upper(parity);
    if (s.port.empty())
        s.problem = "no serial port chosen";
    else if (!parseNumber(baud, s.baud) || !supportedBaud(s.baud))
        s.problem = std::string("unsupported baud rate \"") + (baud ? baud : "") + "\"";
    else if (!parseNumber(dataBits, s.dataBits) || s.dataBits < 5 || s.dataBits > 8)
        s.problem = std::string("unsupported data bits \"") + (dataBits ? dataBits : "") + "\"";
    else if (!parseNumber(stopBits, s.stopBits) || s.stopBits < 1 || s.stopBits > 2)
        s.problem = std::string("unsupported stop bits \"") + (stopBits ? stopBits : "") + "\"";
    else if (par == "NONE" || par == "N")
        s.parity = 'N', s.valid = true;
    else if (par == "ODD" || par == "O")
        s.parity = 'O', s.valid = true;
    else if (par == "EVEN" || par == "E")
        s.parity = 'E', s.valid = true;
    else
        s.problem = std::string("unsupported parity \"") + (parity ? parity : "") + "\"";

    if (s.valid && s.port.find('/') == std::string::npos)
        s.port = "/dev/" + s.port;
    std::lock_guard lock(m_portLock);
    m_settings = s;
    std::lock_guard pathLock(m_pathMutex);
    m_strPortPath = s.port;
    return s.valid ? 1 : 0;
}

int CLinkport::OpenCom()
{
    std::lock_guard lock(m_portLock);
    closeLocked();
    m_bLost = false;
    return openLocked();
}

int CLinkport::openLocked()
{
    if (!m_settings.valid) {
        m_strOpenError = m_settings.problem;
        return 0;
    }
    // Nobody else may use the port while it carries our exchanges. The lock
    // is taken on a descriptor of its own before libmodbus changes the line
    // settings, so a refused open leaves the other user's line alone; it keeps
    // out other masters of this kind (root included), exclusive mode every
    // other unprivileged program.
    const std::string &port = m_settings.port;
    const int lockFd = open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (lockFd < 0) {
        const int err = errno;
        m_strOpenError = port + ": " + (err == EBUSY ? "in use by another program"
                                                     : std::string(std::strerror(err)));
        return 0;
    }
    if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        m_strOpenError = port + ": in use by another program";
        close(lockFd);
        return 0;
    }
    modbus_t *ctx = modbus_new_rtu(port.c_str(), m_settings.baud, m_settings.parity,
                                   m_settings.dataBits, m_settings.stopBits);
    if (!ctx) {
        m_strOpenError = "cannot use " + port + ": " + std::strerror(errno);
        close(lockFd);
        return 0;
    }
    if (modbus_connect(ctx) == -1) {
        m_strOpenError = port + ": " + std::strerror(errno);
        modbus_free(ctx);
        close(lockFd);
        return 0;
    }
    const int fd = modbus_get_socket(ctx);
    ioctl(fd, TIOCEXCL);
    // USB serial adapters hold each reply back by up to 16 ms unless asked
    // for low latency. Drivers without the setting (a pty) refuse the query;
    // the port works as it is.
    serial_struct serial{};
    if (ioctl(fd, TIOCGSERIAL, &serial) == 0 && !(serial.flags & ASYNC_LOW_LATENCY)) {
        serial.flags |= ASYNC_LOW_LATENCY;
        ioctl(fd, TIOCSSERIAL, &serial);
    }
    m_nLockFd = lockFd;
    modbus_set_error_recovery(ctx, MODBUS_ERROR_RECOVERY_NONE);
    m_ctx = ctx;
    applyTimeouts();
    m_strOpenError.clear();
    // A port opened afresh carries no late reply of an earlier exchange.
    m_bSettle = false;
    m_nSilentSettles = 0;
    m_bOpen = true;
    ++m_nGeneration;
    return 1;
}

int CLinkport::CloseCom()
{
    std::lock_guard lock(m_portLock);
    closeLocked();
    m_bLost = false;
    return 1;
}

int CLinkport::LinkLost() { return m_bLost ? 1 : 0; }

int CLinkport::CheckLink()
{
    if (m_bLost || !m_bOpen)
        return m_bLost ? 1 : 0;
    // An exchange under way notices a lost port itself.
    std::unique_lock lock(m_portLock, std::try_to_lock);
    if (lock.owns_lock() && portGoneLocked())
        markLostLocked();
    return m_bLost ? 1 : 0;
}

int CLinkport::ReopenCom(const char *port)
{
    std::lock_guard lock(m_portLock);
    if (!m_bLost)
        return m_ctx ? 1 : 0;
    if (port && *port) {
        std::string path = port;
        if (path.find('/') == std::string::npos)
            path = "/dev/" + path;
        m_settings.port = path;
        std::lock_guard pathLock(m_pathMutex);
        m_strPortPath = path;
    }
    if (!openLocked())
        return 0;
    m_bLost = false;
    return 1;
}

std::string CLinkport::PortPath()
{
    std::lock_guard lock(m_pathMutex);
    return m_strPortPath;
}

bool CLinkport::portGoneLocked() const
{
    if (!m_ctx)
        return false;
    const int fd = modbus_get_socket(m_ctx);
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
        return true;
    // The device node gone, or its path (a symbolic link) naming another
    // device now: the one held is no longer the one chosen.
    struct stat held {}, named {};
    if (fstat(fd, &held) != 0)
        return true;
    if (stat(m_settings.port.c_str(), &named) != 0)
        return errno == ENOENT || errno == ENOTDIR || errno == ENXIO || errno == ENODEV;
    return named.st_rdev != held.st_rdev;
}

void CLinkport::markLostLocked()
{
    closeLocked();
    m_bLost = true;
}

void CLinkport::closeLocked()
{
    if (!m_ctx)
        return;
    // Exclusive use outlives our descriptor while another one stays open (a
    // pty's own end), so give it up explicitly.
    ioctl(modbus_get_socket(m_ctx), TIOCNXCL);
    modbus_close(m_ctx);
    modbus_free(m_ctx);
    m_ctx = nullptr;
    close(m_nLockFd); // releases the lock
    m_nLockFd = -1;
    m_bOpen = false;
    ++m_nGeneration;
    m_bMarkerAnswered = false; // the next open may reach another drive
    m_bMarkerOut = false;
}

int CLinkport::GetConnectStatus() { return m_bOpen ? 1 : 0; }

void CLinkport::SetCurrentUseMode(int mode) { m_nUseMode = mode == 0 ? 0 : 1; }

int CLinkport::SetReceiveTimeOut(uint16_t ms)
{
    std::lock_guard lock(m_portLock);
    m_nTimeoutMs = std::max<uint16_t>(ms, 1);
    applyTimeouts();
    return 200;
}

std::string CLinkport::LastOpenError()
{
    std::lock_guard lock(m_portLock);
    return m_strOpenError;
}

void CLinkport::applyTimeouts()
{
    if (!m_ctx)
        return;
    modbus_set_response_timeout(m_ctx, m_nTimeoutMs / 1000, (m_nTimeoutMs % 1000) * 1000u);
    const uint32_t byteUs = std::min<uint32_t>(kByteTimeoutUs, m_nTimeoutMs * 1000u);
    modbus_set_byte_timeout(m_ctx, 0, byteUs);
}

void CLinkport::throwIfOffline() const
{
    if (m_nUseMode == 0)
        throw CLinkError(LinkErrorKind::PortClosed, "the link is in offline mode");
    if (m_bLost)
        throw portClosed();
}

void CLinkport::exchange(const uint8_t *req, int reqLen, std::vector<uint8_t> &reply)
{
    // Offline mode may have come while this call waited for the port.
    throwIfOffline();
    if (!m_ctx)
        throw CLinkError(LinkErrorKind::PortClosed, "the serial port is not open");
    const int station = req[0];
    // Stations 248..255 are reserved; libmodbus refuses them and would go on
    // filtering replies for the previous station.
    if (modbus_set_slave(m_ctx, station) == -1)
        throw CLinkError(LinkErrorKind::BadRequest,
                         format("device %d is no Modbus station (0 to 247)", station));
    if (portGoneLocked()) {
        markLostLocked();
        throw portClosed();
    }
    m_nPortErrno = 0;
    try {
        if (m_bSettle)
            settleLine(station);
        exchangeOnce(req, reqLen, reply);
    } catch (const CLinkError &e) {
        if (e.kind() == LinkErrorKind::Io && (portGoneErrno(m_nPortErrno) || portGoneLocked())) {
            markLostLocked();
            throw portClosed();
        }
        if (leavesLineUnsettled(e.kind()))
            m_bSettle = true;
        throw;
    }
}

void CLinkport::settleLine(int station)
{
    using Clock = std::chrono::steady_clock;
    const int fd = modbus_get_socket(m_ctx);
    const auto timeout = std::chrono::milliseconds(m_nTimeoutMs);
    // One marker at a time: while one is out, its answer is awaited instead
    // of sending another, so that the answer seen is always the one to the
    // marker sent last, after every request before it. Bytes already in are
    // read below, not flushed: they may hold that answer.
    const bool marker = station != 0;
    if (m_bMarkerOut && Clock::now() - m_markerSentAt > kMarkerLifetime * timeout)
        m_bMarkerOut = false; // lost: a drive answers in time or never
    if (marker && !m_bMarkerOut) {
        tcflush(fd, TCIFLUSH); // nothing that is in can matter now
        const uint8_t req[6] = {static_cast<uint8_t>(station), kMarkerFunction, 0, 0, 0, 1};
        if (modbus_send_raw_request(m_ctx, req, sizeof req) == -1) {
            m_nPortErrno = errno;
            throw CLinkError(LinkErrorKind::Io, std::string("cannot write to the serial port: ") +
                                                    modbus_strerror(m_nPortErrno));
        }
        m_bMarkerOut = true;
        m_markerSentAt = Clock::now();
    }
    const auto hardEnd = Clock::now() + 2 * timeout;
    auto quietEnd = Clock::now() + timeout;
    bool anyByte = false;
    std::vector<uint8_t> seen;
    for (;;) {
        const auto now = Clock::now();
        const auto end = std::min(quietEnd, hardEnd);
        if (now >= end)
            break;
        pollfd p{fd, POLLIN, 0};
        const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
        const int rc = poll(&p, 1, static_cast<int>(waitMs));
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc < 0)
            m_nPortErrno = errno;
        if (rc < 0 || (rc > 0 && !(p.revents & POLLIN)))
            throw CLinkError(LinkErrorKind::Io, "serial port failed while waiting for the line "
                                                "to fall silent");
        if (rc == 0)
            continue;
        uint8_t buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            m_nPortErrno = n < 0 ? errno : ECONNRESET;
        if (n <= 0)
            throw CLinkError(LinkErrorKind::Io, "serial port failed while waiting for the line "
                                                "to fall silent");
        anyByte = true;
        quietEnd = Clock::now() + timeout;
        seen.insert(seen.end(), buf, buf + n);
        if (m_bMarkerOut && holdsMarkerAnswer(seen, station)) {
            m_bMarkerOut = false;
            m_bMarkerAnswered = true;
            m_nSilentSettles = 0;
            m_bSettle = false;
            return;
        }
        if (seen.size() > 4096) // a marker answer is 7 bytes at most
            seen.erase(seen.begin(), seen.end() - 8);
    }
    const bool silent = Clock::now() >= quietEnd;
    if (!marker && silent && !m_bMarkerOut) { // silence is all there is to wait for
        m_bSettle = false;
        return;
    }
    if (anyByte || m_bMarkerAnswered) {
        m_nSilentSettles = 0;
    } else if (++m_nSilentSettles >= kSilentSettlesToGiveUp) {
        // A drive that does not know the marker.
        m_nSilentSettles = 0;
        m_bMarkerOut = false;
        m_bSettle = false;
        return;
    }
    throw CLinkError(LinkErrorKind::Timeout,
                     format("the line to station %d did not settle within %d ms after a failed "
                            "exchange",
                            station, m_nTimeoutMs));
}

void CLinkport::exchangeOnce(const uint8_t *req, int reqLen, std::vector<uint8_t> &reply)
{
    const int station = req[0];
    const int function = req[1];
    // Bytes that came before the request answer none of it (late replies of
    // a failed exchange were settled already). Input only: output still on
    // its way (a broadcast) must stay.
    const int fd = modbus_get_socket(m_ctx);
    tcflush(fd, TCIFLUSH);
    if (modbus_send_raw_request(m_ctx, req, reqLen) == -1) {
        m_nPortErrno = errno;
        throw CLinkError(LinkErrorKind::Io,
                         std::string("cannot write to the serial port: ") +
                             modbus_strerror(m_nPortErrno));
    }
    reply.clear();
    if (station == 0 && function != 3) {
        // Broadcast: no station answers; done once it is on the line. A read
        // for address 0 goes on to wait for the point-to-point drive's reply,
        // which libmodbus accepts from address 0 only.
        tcdrain(fd);
        return;
    }

    uint8_t rsp[MODBUS_RTU_MAX_ADU_LENGTH];
    const int rc = modbus_receive_confirmation(m_ctx, rsp);
    if (rc == -1) {
        m_nPortErrno = errno;
        throwFromErrno(m_nPortErrno, station, m_nTimeoutMs);
    }
    // The answer to a marker that came after its settling gave up waiting
    // (a drive slower than two time-outs): the next settling sends a new one.
    if (rc > 0 && rsp[1] != function && isMarkerAnswer(rsp, rc))
        m_bMarkerOut = false;
    // rc > 0: libmodbus has checked the CRC. rc == 0: it skipped the frame of
    // another station without looking further.
    // libmodbus lets a reply from address 0 through for any station; only the
    // station asked may answer.
    if (rc == 0 || rsp[0] != station)
        throw CLinkError(LinkErrorKind::WrongAddress,
                         format("station %d replied instead of station %d", rsp[0], station));
    if (rsp[1] == (function | 0x80)) {
        const int code = rsp[2];
        throw CLinkError(LinkErrorKind::Exception,
                         format("station %d refused the request (exception %d)", station, code) +
                             ": " + exceptionName(code),
                         code);
    }
    if (rsp[1] != function)
        throw CLinkError(LinkErrorKind::BadFrame,
                         format("reply with function %d to a request with function %d", rsp[1],
                                function));
    bool ok = true;
    if (function == 3)
        ok = rc == 2 * getWord(req + 4) + 5 && rsp[2] == 2 * getWord(req + 4);
    else if (function == 6)
        ok = rc == 8 && std::equal(req, req + 6, rsp);
    else if (function == 16)
        ok = rc == 8 && std::equal(req, req + 6, rsp);
    if (!ok)
        throw CLinkError(LinkErrorKind::BadFrame,
                         format("reply of %d bytes does not answer the request", rc));
    reply.assign(rsp, rsp + rc);
}

int16_t CLinkport::ReadValue(uint8_t device, uint16_t reg)
{
    uint8_t req[6] = {device, 3};
    putWord(req + 2, reg);
    putWord(req + 4, 1);
    try {
        throwIfOffline();
        std::lock_guard lock(m_portLock);
        std::vector<uint8_t> reply;
        exchange(req, sizeof req, reply);
        return static_cast<int16_t>(getWord(reply.data() + 3));
    } catch (const CLinkError &) {
        return -1;
    }
}

int16_t CLinkport::WriteValue(uint8_t device, uint16_t reg, int16_t value)
{
    try {
        WriteRegister(device, reg, value);
        return value;
    } catch (const CLinkError &) {
        return -1;
    }
}

void CLinkport::WriteRegister(uint8_t device, uint16_t reg, int16_t value)
{
    uint8_t req[6] = {device, 6};
    putWord(req + 2, reg);
    putWord(req + 4, static_cast<uint16_t>(value));
    throwIfOffline();
    std::lock_guard lock(m_portLock);
    std::vector<uint8_t> reply;
    // exchange() takes only the reply that echoes the request.
    exchange(req, sizeof req, reply);
}

std::vector<uint8_t> CLinkport::BatchRead(uint8_t device, uint16_t first, uint16_t count)
{
    if (count < 1 || count > kMaxReadCount || first + count > 0x10000)
        throw CLinkError(LinkErrorKind::BadRequest,
                         format("cannot read %d registers from register %d (1 to %d at a time)",
                                count, first, kMaxReadCount));
    uint8_t req[6] = {device, 3};
    putWord(req + 2, first);
    putWord(req + 4, count);
    throwIfOffline();
    std::vector<uint8_t> reply;
    std::lock_guard lock(m_portLock);
    exchange(req, sizeof req, reply);
    return reply;
}

int16_t CLinkport::BatchWrite(uint8_t device, uint16_t first, uint16_t count,
                              const std::vector<uint8_t> &bytes)
{
    try {
        WriteRegisters(device, first, count, bytes);
    } catch (const CLinkError &e) {
        if (e.kind() == LinkErrorKind::Exception)
            return -1;
        throw;
    }
    return static_cast<int16_t>(count);
}

void CLinkport::WriteRegisters(uint8_t device, uint16_t first, uint16_t count,
                               const std::vector<uint8_t> &bytes)
{
    if (count < 1 || count > kMaxWriteCount || first + count > 0x10000)
        throw CLinkError(LinkErrorKind::BadRequest,
                         format("cannot write %d registers from register %d (1 to %d at a time)",
                                count, first, kMaxWriteCount));
    if (bytes.size() != 2u * count)
        throw CLinkError(LinkErrorKind::BadRequest,
                         format("%d registers need %d data bytes, %d were given", count, 2 * count,
                                static_cast<int>(bytes.size())));
    std::vector<uint8_t> req(7 + bytes.size());
    req[0] = device;
    req[1] = 16;
    putWord(&req[2], first);
    putWord(&req[4], count);
    req[6] = static_cast<uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), req.begin() + 7);
    throwIfOffline();
    std::vector<uint8_t> reply;
    std::lock_guard lock(m_portLock);
    exchange(req.data(), static_cast<int>(req.size()), reply);
}
