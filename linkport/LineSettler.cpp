#include "linkport/LineSettler.h"

#include "common/ModbusCrc.h"
#include "linkport/ReplyCheck.h"

#include <algorithm>

namespace linkport {

namespace {

// Whether bytes hold the answer to a marker anywhere: a function 4 reply of
// one register, or its exception reply, with a valid CRC, from any station
// (only this master sends markers; a drive may answer from another address).
// A garbled exception reply from station counts too: nothing comes after it.
bool holdsMarkerAnswer(const std::vector<std::uint8_t> &bytes, int station)
{
    for (size_t i = 0; i + 5 <= bytes.size(); ++i) {
        const std::uint8_t *p = &bytes[i];
        const size_t left = bytes.size() - i;
        if (p[1] == (kMarkerFunction | 0x80) &&
            (modbuscrc::frameCrcOk(p, 5) || (p[0] == station && p[2] >= 1 && p[2] <= 4)))
            return true;
        if (left >= 7 && p[1] == kMarkerFunction && p[2] == 2 && modbuscrc::frameCrcOk(p, 7))
            return true;
    }
    return false;
}

} // namespace

void LineSettler::portOpened()
{
    m_settle = false;
    m_silentSettles = 0;
}

void LineSettler::portClosed()
{
    m_markerAnswered = false;
    m_markerOut = false;
}

void LineSettler::replyRead(const std::uint8_t *reply, int length, int function)
{
    if (length > 0 && reply[1] != function && isMarkerAnswer(reply, length))
        m_markerOut = false;
}

MaybeFailure LineSettler::settle(int station, std::chrono::milliseconds timeout)
{
    // One marker at a time: while one is out, its answer is awaited instead
    // of sending another, so that the answer seen is always the one to the
    // marker sent last, after every request before it. Bytes already in are
    // read below, not dropped: they may hold that answer.
    const bool marker = station != 0;
    if (m_markerOut && m_clock.now() - m_markerSentAt > kMarkerLifetime * timeout)
        m_markerOut = false; // lost: a drive answers in time or never
    if (marker && !m_markerOut) {
        m_line.dropInput(); // nothing that is in can matter now
        const std::uint8_t req[6] = {static_cast<std::uint8_t>(station), kMarkerFunction, 0, 0, 0, 1};
        if (MaybeFailure failed = m_line.send(req, sizeof req))
            return failed;
        m_markerOut = true;
        m_markerSentAt = m_clock.now();
    }
    const LineTime hardEnd = m_clock.now() + 2 * timeout;
    LineTime quietEnd = m_clock.now() + timeout;
    bool anyByte = false;
    std::vector<std::uint8_t> seen;
    for (;;) {
        const LineTime now = m_clock.now();
        const LineTime end = std::min(quietEnd, hardEnd);
        if (now >= end)
            break;
        const size_t before = seen.size();
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(end - now);
        if (MaybeFailure failed = m_line.receive(wait, seen))
            return failed;
        if (seen.size() == before)
            continue;
        anyByte = true;
        quietEnd = m_clock.now() + timeout;
        if (m_markerOut && holdsMarkerAnswer(seen, station)) {
            m_markerOut = false;
            m_markerAnswered = true;
            m_silentSettles = 0;
            m_settle = false;
            return std::nullopt;
        }
        if (seen.size() > 4096) // a marker answer is 7 bytes at most
            seen.erase(seen.begin(), seen.end() - 8);
    }
    const bool silent = m_clock.now() >= quietEnd;
    if (!marker && silent && !m_markerOut) { // silence is all there is to wait for
        m_settle = false;
        return std::nullopt;
    }
    if (anyByte || m_markerAnswered) {
        m_silentSettles = 0;
    } else if (++m_silentSettles >= kSilentSettlesToGiveUp) {
        // A drive that does not know the marker.
        m_silentSettles = 0;
        m_markerOut = false;
        m_settle = false;
        return std::nullopt;
    }
    return LinkFailure{LinkErrorKind::Timeout,
                       formatText("the line to station %d did not settle within %d ms after a "
                                  "failed exchange",
                                  station, static_cast<int>(timeout.count()))};
}

} // namespace linkport
