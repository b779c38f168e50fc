#pragma once
// The line settler on a scripted line: bytes arrive when the script says, on
// a clock that moves only while the settler waits. Used by the settler's
// table test, and by its fuzz target with checkSettling, which holds the
// settler to its limits on any bytes a drive may send:
// - every settling ends within two time-outs of its start;
// - it sends at most one marker, none for device 0;
// - a settling that succeeds leaves no marker out and nothing to settle;
//   one that fails is a time-out and leaves the line to be settled.
// Input of checkSettling: byte 0 the station (0, 1 or 2), byte 1 bit 0 set
// for a drive that answered a marker before; then arrivals of three parts:
// the wait before it (2 ms steps), its length (bits 0-3; bit 7: a valid CRC
// appended), its bytes.

#include "common/ModbusCrc.h"
#include "linkport/LineSettler.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace settlechecks {

using linkport::LineTime;
using linkport::LinkFailure;
using linkport::MaybeFailure;
using Bytes = std::vector<uint8_t>;

// bytes with their CRC appended.
inline Bytes framed(Bytes bytes)
{
    const uint16_t crc = modbuscrc::crc16(bytes.data(), bytes.size());
    bytes.push_back(uint8_t(crc & 0xFF));
    bytes.push_back(uint8_t(crc >> 8));
    return bytes;
}

// What a drive may send: bytes arriving atMs after the marker went out.
struct Arrival {
    int atMs;
    Bytes bytes;
};
using Answer = std::vector<Arrival>; // what follows one marker, or what is in already

// A line whose bytes arrive as scripted, on a clock that moves only while the
// settling waits for bytes. Each marker sent takes the next answer of the
// script (none left: the drive stays silent).
class ScriptedLine : public linkport::LineBytes, public linkport::LineClock {
public:
    std::deque<Answer> answers;
    Answer pending; // already in the input at the start, atMs 0
    int markersSent = 0;

    LineTime now() const override { return LineTime(std::chrono::milliseconds(m_nowMs)); }
    int nowMs() const { return m_nowMs; }

    void dropInput() override
    {
        std::erase_if(m_due, [&](const Arrival &a) { return a.atMs <= m_nowMs; });
    }

    MaybeFailure send(const uint8_t *request, int length) override
    {
        if (length != 6 || request[1] != 4)
            return LinkFailure{LinkErrorKind::BadRequest, "not a marker"};
        ++markersSent;
        if (!answers.empty()) {
            for (const Arrival &a : answers.front())
                m_due.push_back({m_nowMs + a.atMs, a.bytes});
            answers.pop_front();
        }
        sortDue();
        return std::nullopt;
    }

    MaybeFailure receive(std::chrono::milliseconds wait, Bytes &bytes) override
    {
        if (!m_due.empty() && m_due.front().atMs <= m_nowMs + wait.count()) {
            m_nowMs = std::max(m_nowMs, m_due.front().atMs);
            bytes.insert(bytes.end(), m_due.front().bytes.begin(), m_due.front().bytes.end());
            m_due.pop_front();
        } else {
            m_nowMs += int(wait.count());
        }
        return std::nullopt;
    }

    // The pending bytes are in from now on.
    void start()
    {
        m_due.insert(m_due.begin(), pending.begin(), pending.end());
        sortDue();
    }

private:
    void sortDue()
    {
        std::stable_sort(m_due.begin(), m_due.end(),
                         [](const Arrival &a, const Arrival &b) { return a.atMs < b.atMs; });
    }

    int m_nowMs = 0;
    std::deque<Arrival> m_due;
};

inline std::string checkSettling(const uint8_t *data, size_t size)
{
    using namespace std::chrono_literals;
    constexpr int kTimeoutMs = 100;
    if (size < 2)
        return {};
    const int station = data[0] % 3;
    const bool answeredBefore = data[1] & 1;
    ScriptedLine line;
    linkport::LineSettler settler(line, line);
    settler.portOpened();
    if (answeredBefore && station != 0) {
        line.answers.push_back({{1, framed({uint8_t(station), 4, 2, 0, 0})}});
        settler.exchangeFailed();
        if (settler.settle(station, std::chrono::milliseconds(kTimeoutMs)))
            return "a prompt marker answer did not settle the line";
        line.markersSent = 0;
    }
    int at = line.nowMs();
    for (size_t i = 2; i + 1 < size;) {
        at += 2 * data[i];
        const size_t length = std::min<size_t>(data[i + 1] & 15, size - i - 2);
        Bytes bytes(data + i + 2, data + i + 2 + length);
        if (data[i + 1] & 0x80)
            bytes = framed(bytes);
        line.pending.push_back({at, bytes});
        i += 2 + length;
    }
    line.start();
    for (int call = 0; call < 8; ++call) {
        settler.exchangeFailed();
        const int startMs = line.nowMs();
        const int markersBefore = line.markersSent;
        const MaybeFailure failed = settler.settle(station, std::chrono::milliseconds(kTimeoutMs));
        if (line.nowMs() - startMs > 2 * kTimeoutMs)
            return "a settling waited longer than two time-outs";
        const int sent = line.markersSent - markersBefore;
        if (sent > 1 || (station == 0 && sent != 0))
            return "a settling sent " + std::to_string(sent) + " markers to station " +
                   std::to_string(station);
        if (failed && (failed->kind != LinkErrorKind::Timeout || !settler.needed()))
            return "a failed settling: " + failed->text;
        if (!failed && (settler.needed() || settler.markerOut()))
            return "a settled line still waits for a marker";
    }
    return {};
}

} // namespace settlechecks
