#pragma once
// The settling of the line after a failed exchange (see CLinkport.h): the
// marker request, the wait for its answer while late replies are dropped,
// and what is remembered between calls (a marker still out, whether this
// drive ever answered one, settlings that heard nothing). The line and the
// clock are given, so the whole of it can be driven without a port.

#include "linkport/LinkFailure.h"
#include "linkport/LinkportExport.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace linkport {

using LineTime = std::chrono::steady_clock::time_point;

// The time the settling goes by.
class LineClock {
public:
    virtual ~LineClock() = default;
    virtual LineTime now() const = 0;
};

class SteadyLineClock : public LineClock {
public:
    LineTime now() const override { return std::chrono::steady_clock::now(); }
};

// The line as the settling uses it.
class LineBytes {
public:
    virtual ~LineBytes() = default;
    // Drops whatever came in and was not read yet.
    virtual void dropInput() = 0;
    // Sends a request (the CRC is added).
    virtual MaybeFailure send(const std::uint8_t *request, int length) = 0;
    // Waits up to wait for bytes and appends those that came; appends nothing
    // when the wait ended in silence.
    virtual MaybeFailure receive(std::chrono::milliseconds wait,
                                 std::vector<std::uint8_t> &bytes) = 0;
};

class LINKPORT_EXPORT LineSettler {
public:
    // Settlings in a row that hear nothing at all before the link stops
    // waiting for a drive that has never answered a marker.
    static constexpr int kSilentSettlesToGiveUp = 3;
    // A marker not answered within this many time-outs is taken as lost: the
    // link takes a drive to answer within that time or never. Until then a
    // new marker would be unsafe: its answer could not be told from the old
    // one's, which may come before a late reply.
    static constexpr int kMarkerLifetime = 8;

    LineSettler(LineBytes &line, const LineClock &clock) : m_line(line), m_clock(clock) {}

    // A port opened afresh carries no late reply of an earlier exchange.
    void portOpened();
    // The next open may reach another drive: what this one did is forgotten.
    void portClosed();
    // An exchange failed in a way that may leave (part of) a reply on its way.
    void exchangeFailed() { m_settle = true; }
    // Whether the next exchange must settle the line first.
    bool needed() const { return m_settle; }
    bool markerOut() const { return m_markerOut; }

    // Settles the line before an exchange with station (see CLinkport.h).
    // Empty when the exchange may go ahead: the marker's answer came, the
    // line to device 0 fell silent, or a drive that never answered a marker
    // was heard silent often enough. A time-out when it did not settle (the
    // next call waits for the same marker's answer), or the line's failure.
    MaybeFailure settle(int station, std::chrono::milliseconds timeout);

    // A reply frame (CRC checked) that an exchange read instead of its own:
    // the answer to a marker that came after its settling gave up waiting.
    // The next settling then sends a new marker.
    void replyRead(const std::uint8_t *reply, int length, int function);

private:
    LineBytes &m_line;
    const LineClock &m_clock;
    bool m_settle = false;         // an exchange failed; settle before the next
    bool m_markerAnswered = false; // the drive has answered a marker since the open
    int m_silentSettles = 0;       // settlings in a row that heard nothing
    bool m_markerOut = false;      // a marker is out, its answer not seen yet
    LineTime m_markerSentAt;
};

} // namespace linkport
