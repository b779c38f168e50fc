#pragma once
// The open serial port: opening it for exclusive use, its time-outs, the
// bytes in and out, and whether it has gone away under the link.
//
// A port that went away shows it in three ways, each looked at by a check of
// its own: the line hung up (poll reports POLLHUP, POLLERR or POLLNVAL), the
// device node vanished or its path names another device now, and reads or
// writes fail with EIO, ENXIO or ENODEV. A pulled adapter or a hung-up pty
// usually shows all three, so each check alone would hide a fault in the
// others; tests switch them on one at a time (setLostPortChecks).

#include "linkport/LineSettler.h"
#include "linkport/LinkSettings.h"
#include "linkport/LinkportExport.h"

#include <cstdint>
#include <string>

struct _modbus;

namespace linkport {

// Which signs of a port that went away the link looks for. All of them in
// the program; a test switches some off to see one alone at work.
struct LostPortChecks {
    bool hangUp = true;       // POLLHUP, POLLERR, POLLNVAL on the descriptor
    bool vanishedNode = true; // the path names no device, or another one
    bool failedIo = true;     // a read, write or poll failed with EIO, ENXIO, ENODEV, ...
};

// For every port handle of the process from now on (tests only).
LINKPORT_EXPORT void setLostPortChecks(const LostPortChecks &checks);

// Whether the errno of a failed read, write or poll says the port went away
// (under the failed-I/O check).
LINKPORT_EXPORT bool portGoneErrno(int err);

class PortHandle : public LineBytes {
public:
    PortHandle() = default;
    ~PortHandle() override;
    PortHandle(const PortHandle &) = delete;
    PortHandle &operator=(const PortHandle &) = delete;

    // Opens and locks settings.port; on failure says why in error.
    bool open(const LinkSettings &settings, std::string &error);
    void close();
    bool isOpen() const { return m_ctx != nullptr; }

    // Reply time-out, and the longest silence inside one reply.
    void setTimeout(int ms);
    // The station whose replies the port takes; false for one that is none
    // (248..255).
    bool setStation(int station);

    // Whether the open port has hung up or its path no longer names it.
    bool gone() const;

    // Drops what came in (input only: output on its way must stay).
    void dropInput() override;
    MaybeFailure send(const std::uint8_t *request, int length) override;
    MaybeFailure receive(std::chrono::milliseconds wait, std::vector<std::uint8_t> &bytes) override;
    // Waits until what was sent is on the line.
    void drain();
    // Reads one reply frame for the station set into rsp (at least 256
    // bytes); its length (0: another station's frame, skipped), or a failure.
    MaybeFailure receiveReply(std::uint8_t *rsp, int &length, int timeoutMs, int station);

private:
    int fd() const;

    _modbus *m_ctx = nullptr;
    int m_lockFd = -1; // holds the port's lock while open
    std::string m_path;
};

} // namespace linkport
