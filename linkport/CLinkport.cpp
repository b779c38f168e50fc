// Modbus RTU master over a serial port. The parts, each in a file of its own:
// the settings (LinkSettings), the open port and its lost-port checks
// (PortHandle), the settling of the line after a failed exchange
// (LineSettler) and the checks of a reply against its request (ReplyCheck).
// They report failures as LinkFailure values; this file orders the callers,
// runs each exchange and turns a failure into the API's answer: a CLinkError,
// or -1 where the call's contract says so.
#include "linkport/CLinkport.h"

#include "linkport/FairLock.h"
#include "linkport/LineSettler.h"
#include "linkport/LinkFailure.h"
#include "linkport/LinkSettings.h"
#include "linkport/PortHandle.h"
#include "linkport/ReplyCheck.h"

#include <algorithm>
#include <atomic>
#include <mutex>

using namespace linkport;

namespace {

constexpr int kMaxReadCount = 125;  // registers in one function 3 reply
constexpr int kMaxWriteCount = 123; // registers in one function 16 request
constexpr int kMaxReplyLength = 256; // a Modbus RTU frame

void putWord(uint8_t *p, uint16_t value)
{
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value & 0xFF);
}

uint16_t getWord(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

} // namespace

CLinkError::CLinkError(LinkErrorKind kind, const std::string &text, int exceptionCode)
    : std::runtime_error(text), m_kind(kind), m_nExceptionCode(exceptionCode) {}

struct CLinkport::Impl {
    // Offline mode fails a call before it waits for the port, and again
    // once it holds it (the mode may have changed while it waited).
    MaybeFailure offline() const;
    // Sends req (without CRC) and gives the checked reply frame, CRC
    // included; empty for a broadcast write. Caller holds portLock.
    MaybeFailure exchange(const uint8_t *req, int reqLen, std::vector<uint8_t> &reply);
    // exchange() without the offline check and the settling.
    MaybeFailure exchangeOnce(const uint8_t *req, int reqLen, std::vector<uint8_t> &reply);
    // A whole call: the offline check, the port, the exchange.
    MaybeFailure call(const uint8_t *req, int reqLen, std::vector<uint8_t> &reply);
    int openLocked();
    void closeLocked();
    // The port went away: closed, and every call fails until it is reopened.
    void markLostLocked();
    void setPortPath(const std::string &path);

    FairLock portLock;
    LinkSettings settings;
    PortHandle port;
    SteadyLineClock clock;
    LineSettler settler{port, clock};
    std::atomic<bool> open{false};
    std::atomic<bool> lost{false};
    std::atomic<std::uint64_t> generation{0}; // changed under portLock
    std::atomic<int> useMode{1};
    uint16_t timeoutMs = 200;
    std::string openError;
    // The settings' port path for PortPath, which must not wait for an
    // exchange under way.
    mutable std::mutex pathMutex;
    std::string portPath = "/dev/COM1";
};

void CLinkport::Impl::setPortPath(const std::string &path)
{
    std::lock_guard lock(pathMutex);
    portPath = path;
}

int CLinkport::Impl::openLocked()
{
    if (!settings.valid) {
        openError = settings.problem;
        return 0;
    }
    if (!port.open(settings, openError))
        return 0;
    port.setTimeout(timeoutMs);
    settler.portOpened();
    open = true;
    ++generation;
    return 1;
}

void CLinkport::Impl::closeLocked()
{
    if (!port.isOpen())
        return;
    port.close();
    open = false;
    ++generation;
    settler.portClosed();
}

void CLinkport::Impl::markLostLocked()
{
    closeLocked();
    lost = true;
}

MaybeFailure CLinkport::Impl::offline() const
{
    if (useMode == 0)
        return LinkFailure{LinkErrorKind::PortClosed, "the link is in offline mode"};
    if (lost)
        return portClosedFailure();
    return std::nullopt;
}

MaybeFailure CLinkport::Impl::call(const uint8_t *req, int reqLen, std::vector<uint8_t> &reply)
{
    if (MaybeFailure failed = offline())
        return failed;
    std::lock_guard lock(portLock);
    return exchange(req, reqLen, reply);
}

MaybeFailure CLinkport::Impl::exchange(const uint8_t *req, int reqLen, std::vector<uint8_t> &reply)
{
    // Offline mode may have come while this call waited for the port.
    if (MaybeFailure failed = offline())
        return failed;
    if (!port.isOpen())
        return LinkFailure{LinkErrorKind::PortClosed, "the serial port is not open"};
    const int station = req[0];
    // Stations 248..255 are reserved; libmodbus refuses them and would go on
    // filtering replies for the previous station.
    if (!port.setStation(station))
        return LinkFailure{LinkErrorKind::BadRequest,
                           formatText("device %d is no Modbus station (0 to 247)", station)};
    if (port.gone()) {
        markLostLocked();
        return portClosedFailure();
    }
    MaybeFailure failed;
    if (settler.needed())
        failed = settler.settle(station, std::chrono::milliseconds(timeoutMs));
    if (!failed)
        failed = exchangeOnce(req, reqLen, reply);
    if (!failed)
        return std::nullopt;
    if (failed->kind == LinkErrorKind::Io && (portGoneErrno(failed->sysErrno) || port.gone())) {
        markLostLocked();
        return portClosedFailure();
    }
    if (leavesLineUnsettled(failed->kind))
        settler.exchangeFailed();
    return failed;
}

MaybeFailure CLinkport::Impl::exchangeOnce(const uint8_t *req, int reqLen,
                                           std::vector<uint8_t> &reply)
{
    const int station = req[0];
    const int function = req[1];
    // Bytes that came before the request answer none of it (late replies of
    // a failed exchange were settled already).
    port.dropInput();
    if (MaybeFailure failed = port.send(req, reqLen))
        return failed;
    reply.clear();
    if (station == 0 && function != 3) {
        // Broadcast: no station answers; done once it is on the line. A read
        // for address 0 goes on to wait for the point-to-point drive's reply,
        // which libmodbus accepts from address 0 only.
        port.drain();
        return std::nullopt;
    }
    uint8_t rsp[kMaxReplyLength];
    int length = 0;
    if (MaybeFailure failed = port.receiveReply(rsp, length, timeoutMs, station))
        return failed;
    settler.replyRead(rsp, length, function);
    if (MaybeFailure failed = checkReply(req, rsp, length))
        return failed;
    reply.assign(rsp, rsp + length);
    return std::nullopt;
}

CLinkport::CLinkport() : m_impl(std::make_unique<Impl>()) {}

CLinkport::~CLinkport()
{
    std::lock_guard lock(m_impl->portLock);
    m_impl->closeLocked();
}

int CLinkport::ConfigCom(const char *port, const char *baud, const char *dataBits,
                         const char *parity, const char *stopBits)
{
    LinkSettings s = parseLinkSettings(port, baud, dataBits, parity, stopBits);
    std::lock_guard lock(m_impl->portLock);
    m_impl->settings = s;
    m_impl->setPortPath(s.port);
    return s.valid ? 1 : 0;
}

int CLinkport::OpenCom()
{
    std::lock_guard lock(m_impl->portLock);
    m_impl->closeLocked();
    m_impl->lost = false;
    return m_impl->openLocked();
}

int CLinkport::CloseCom()
{
    std::lock_guard lock(m_impl->portLock);
    m_impl->closeLocked();
    m_impl->lost = false;
    return 1;
}

int CLinkport::GetConnectStatus() { return m_impl->open ? 1 : 0; }

int CLinkport::LinkLost() { return m_impl->lost ? 1 : 0; }

int CLinkport::CheckLink()
{
    Impl &d = *m_impl;
    if (d.lost || !d.open)
        return d.lost ? 1 : 0;
    // An exchange under way notices a lost port itself.
    std::unique_lock lock(d.portLock, std::try_to_lock);
    if (lock.owns_lock() && d.port.gone())
        d.markLostLocked();
    return d.lost ? 1 : 0;
}

int CLinkport::ReopenCom(const char *port)
{
    Impl &d = *m_impl;
    std::lock_guard lock(d.portLock);
    if (!d.lost)
        return d.port.isOpen() ? 1 : 0;
    if (port && *port) {
        d.settings.port = devicePath(port);
        d.setPortPath(d.settings.port);
    }
    if (!d.openLocked())
        return 0;
    d.lost = false;
    return 1;
}

std::string CLinkport::PortPath()
{
    std::lock_guard lock(m_impl->pathMutex);
    return m_impl->portPath;
}

std::uint64_t CLinkport::LinkGeneration() const { return m_impl->generation.load(); }

void CLinkport::SetCurrentUseMode(int mode) { m_impl->useMode = mode == 0 ? 0 : 1; }

int CLinkport::GetCurrentUseMode() const { return m_impl->useMode.load(); }

int CLinkport::SetReceiveTimeOut(uint16_t ms)
{
    std::lock_guard lock(m_impl->portLock);
    m_impl->timeoutMs = std::max<uint16_t>(ms, 1);
    m_impl->port.setTimeout(m_impl->timeoutMs);
    return 200;
}

std::string CLinkport::LastOpenError()
{
    std::lock_guard lock(m_impl->portLock);
    return m_impl->openError;
}

int16_t CLinkport::ReadValue(uint8_t device, uint16_t reg)
{
    uint8_t req[6] = {device, 3};
    putWord(req + 2, reg);
    putWord(req + 4, 1);
    std::vector<uint8_t> reply;
    if (m_impl->call(req, sizeof req, reply))
        return -1;
    return static_cast<int16_t>(getWord(reply.data() + 3));
}

int16_t CLinkport::WriteValue(uint8_t device, uint16_t reg, int16_t value)
{
    uint8_t req[6] = {device, 6};
    putWord(req + 2, reg);
    putWord(req + 4, static_cast<uint16_t>(value));
    std::vector<uint8_t> reply;
    return m_impl->call(req, sizeof req, reply) ? int16_t(-1) : value;
}

void CLinkport::WriteRegister(uint8_t device, uint16_t reg, int16_t value)
{
    uint8_t req[6] = {device, 6};
    putWord(req + 2, reg);
    putWord(req + 4, static_cast<uint16_t>(value));
    std::vector<uint8_t> reply;
    // The exchange takes only the reply that echoes the request.
    if (MaybeFailure failed = m_impl->call(req, sizeof req, reply))
        raise(*failed);
}

std::vector<uint8_t> CLinkport::BatchRead(uint8_t device, uint16_t first, uint16_t count)
{
    if (count < 1 || count > kMaxReadCount || first + count > 0x10000)
        raise({LinkErrorKind::BadRequest,
               formatText("cannot read %d registers from register %d (1 to %d at a time)", count,
                          first, kMaxReadCount)});
    uint8_t req[6] = {device, 3};
    putWord(req + 2, first);
    putWord(req + 4, count);
    std::vector<uint8_t> reply;
    if (MaybeFailure failed = m_impl->call(req, sizeof req, reply))
        raise(*failed);
    return reply;
}

namespace {

// The function 16 request, or why the arguments cannot form one.
MaybeFailure blockWriteRequest(uint8_t device, uint16_t first, uint16_t count,
                               const std::vector<uint8_t> &bytes, std::vector<uint8_t> &req)
{
    if (count < 1 || count > kMaxWriteCount || first + count > 0x10000)
        return LinkFailure{LinkErrorKind::BadRequest,
                           formatText("cannot write %d registers from register %d (1 to %d at a "
                                      "time)",
                                      count, first, kMaxWriteCount)};
    if (bytes.size() != 2u * count)
        return LinkFailure{LinkErrorKind::BadRequest,
                           formatText("%d registers need %d data bytes, %d were given", count,
                                      2 * count, static_cast<int>(bytes.size()))};
    req.assign(7 + bytes.size(), 0);
    req[0] = device;
    req[1] = 16;
    putWord(&req[2], first);
    putWord(&req[4], count);
    req[6] = static_cast<uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), req.begin() + 7);
    return std::nullopt;
}

} // namespace

int16_t CLinkport::BatchWrite(uint8_t device, uint16_t first, uint16_t count,
                              const std::vector<uint8_t> &bytes)
{
    // The windows' contract: a refusal by the drive is the -1 they test for;
    // every other failure, arguments that form no request included, throws
    // as it always has.
    std::vector<uint8_t> req, reply;
    MaybeFailure failed = blockWriteRequest(device, first, count, bytes, req);
    if (!failed)
        failed = m_impl->call(req.data(), static_cast<int>(req.size()), reply);
    if (!failed)
        return static_cast<int16_t>(count);
    if (failed->kind == LinkErrorKind::Exception)
        return -1;
    raise(*failed);
}

void CLinkport::WriteRegisters(uint8_t device, uint16_t first, uint16_t count,
                               const std::vector<uint8_t> &bytes)
{
    std::vector<uint8_t> req, reply;
    MaybeFailure failed = blockWriteRequest(device, first, count, bytes, req);
    if (!failed)
        failed = m_impl->call(req.data(), static_cast<int>(req.size()), reply);
    if (failed)
        raise(*failed);
}
