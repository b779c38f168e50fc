#pragma once
// Linkport: the serial link to the drive, Modbus RTU over a serial port.
//
// One CLinkport object is shared by the user-interface thread and worker
// threads; every call completes its whole exchange before another call may
// use the port, and callers get the port in the order they asked for it.
//
// After a failed exchange (time-out, bad CRC, malformed reply, another
// station) the drive may still answer it, late. Modbus RTU has no
// transaction number, so such a reply would pass for the reply of the next
// request of the same size. Before the next exchange the link therefore
// settles the line: it sends a marker request (function 4, read one input
// register; the program never sends it, so neither its reply nor its
// exception reply looks like any other reply) and drops whatever arrives
// until the marker's answer. A drive answers in order, so every late reply
// of earlier requests has come and gone by then. The wait for the marker's
// answer ends after a time-out of silence on the line (at most two
// time-outs in all); without the answer the call fails with a time-out and
// the next call waits for the same marker's answer again. Only one marker is
// out at a time: the answers of two could not be told apart, and an older
// one comes before the late reply. A marker unanswered for eight time-outs is
// taken as lost (the link takes a drive to answer within that time or
// never), and the next settling sends a new one. A reply lost once thus
// costs its own time-out plus one quick marker exchange.
// A drive that has never answered a marker since the port opened may not
// know function 4: after three settlings in a row that heard nothing at all,
// the call goes ahead. Device 0 gets no marker (it would be a broadcast that
// nobody answers); the line only has to be silent for a time-out.
//
// A port can go away under the link: a USB serial adapter pulled out, the
// drive simulator's pty hung up. The link notices it at the next call (the
// line hung up, the device node gone or another device at its path, reads or
// writes failing with EIO, ENXIO or ENODEV) or when CheckLink looks: the port
// is then closed, GetConnectStatus says 0 and every call fails at once with
// PortClosed ("port closed") without waiting for the port. ReopenCom opens it
// again with the same settings once the device is back.

#include "linkport/LinkportExport.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// What went wrong with one exchange; a message or a test tells them apart.
enum class LinkErrorKind {
    PortClosed,   // no open port, or the link is in offline mode
    Timeout,      // no (complete) reply within the receive time-out
    BadCrc,       // a reply arrived but its CRC does not match
    Exception,    // the drive answered with a Modbus exception reply
    WrongAddress, // the reply came from another station
    BadFrame,     // malformed reply: wrong function, byte count or length
    Io,           // the port itself failed (device gone, write error)
    BadRequest    // the call's arguments cannot form a request (count, data size)
};

class LINKPORT_EXPORT CLinkError : public std::runtime_error {
public:
    CLinkError(LinkErrorKind kind, const std::string &text, int exceptionCode = 0);
    LinkErrorKind kind() const { return m_kind; }
    // Modbus exception code (1..255) for LinkErrorKind::Exception, else 0.
    int exceptionCode() const { return m_nExceptionCode; }

private:
    LinkErrorKind m_kind;
    int m_nExceptionCode;
};

class LINKPORT_EXPORT CLinkport {
public:
    CLinkport();
    ~CLinkport();
    CLinkport(const CLinkport &) = delete;
    CLinkport &operator=(const CLinkport &) = delete;

    // port: device path (/dev/ttyUSB0, a pty); a name without a slash is taken
    // below /dev. parity "NONe", "ODD" or "EVEN" in any letter case (or N, O,
    // E). Takes effect at the next OpenCom. Returns 1 when the settings are
    // valid, 0 otherwise; after invalid settings OpenCom fails without touching
    // any port.
    int ConfigCom(const char *port, const char *baud, const char *dataBits,
                  const char *parity, const char *stopBits);
    // Non-zero when the port opened; an open port is closed and reopened with
    // the current settings. The port is held exclusively while open.
    int OpenCom();
    int CloseCom();         // non-zero when the port closed
    int GetConnectStatus(); // non-zero while the port is open
    // Non-zero while the port has gone away (see the top of this file); an
    // OpenCom, CloseCom or successful ReopenCom ends it.
    int LinkLost();
    // Looks whether the open port has gone away without waiting for an
    // exchange under way (it notices then itself). Returns LinkLost().
    int CheckLink();
    // After the port went away: opens it again with the same settings, at
    // port when given (the same adapter under another name), else at the
    // same path. Non-zero when it is open again; 0 when the device is not
    // back yet or the port did not go away (a port the user closed stays
    // closed).
    int ReopenCom(const char *port = nullptr);
    // The device path the settings name (a name without a slash is below /dev).
    std::string PortPath();
    // Names the connection: it changes whenever the port opens or closes
    // (OpenCom, CloseCom, a port that went away, ReopenCom), and stays the
    // same as long as the same open port carries the exchanges. A reply read
    // while the generation was g before and after the call came over the
    // connection g: work that belongs to one connection (a capture read back
    // from the drive that recorded it) compares it around each exchange,
    // since a port reopened at the same path may reach another drive.
    std::uint64_t LinkGeneration() const;
    // 0: offline, every drive call fails at once without touching the port,
    // even while another thread's exchange holds it; 1: online.
    void SetCurrentUseMode(int mode);
    int GetCurrentUseMode() const;
    // Reply time-out of every exchange, in milliseconds. Returns 200.
    int SetReceiveTimeOut(uint16_t ms);
    // Why the last OpenCom failed (settings, device missing, in use); empty
    // after a successful open.
    std::string LastOpenError();

    // Device 0 is the Modbus broadcast address, and the default device number.
    // Writes to it (WriteValue, BatchWrite) are broadcast: every drive carries
    // them out and none answers, so the call returns once the request is sent
    // and reports success. Reads for device 0 are sent with address 0 and wait
    // for a reply from address 0, which the one drive on a point-to-point
    // cable gives; a drive that keeps to the broadcast rule strictly never
    // answers, and the read times out.

    // Function 3, one register; -1 on any failure.
    int16_t ReadValue(uint8_t device, uint16_t reg);
    // Function 6; returns the value written, -1 on any failure.
    int16_t WriteValue(uint8_t device, uint16_t reg, int16_t value);
    // Function 6: returns once the drive echoed the request (a broadcast once
    // it is sent). Throws CLinkError with the cause, the drive's exception
    // code included.
    void WriteRegister(uint8_t device, uint16_t reg, int16_t value);
    // Function 3: the whole raw reply frame (address, function, byte count,
    // registers high byte first, CRC), 2 * count + 5 bytes. Throws CLinkError.
    std::vector<uint8_t> BatchRead(uint8_t device, uint16_t first, uint16_t count);
    // Function 16 with 2 * count data bytes, high byte first. Returns count
    // when the drive took the block, -1 when it answered with an exception
    // reply; a failed exchange throws CLinkError.
    int16_t BatchWrite(uint8_t device, uint16_t first, uint16_t count,
                       const std::vector<uint8_t> &bytes);
    // BatchWrite that throws CLinkError for an exception reply too, with the
    // drive's code.
    void WriteRegisters(uint8_t device, uint16_t first, uint16_t count,
                        const std::vector<uint8_t> &bytes);

private:
    struct Impl; // the settings, the port, the settling and the lock that orders the callers
    std::unique_ptr<Impl> m_impl;
};
