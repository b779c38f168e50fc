// The simulated servo and its capture on whatever gains, move, capture set-up
// and commands a master writes: the drive never shows a value that is not a
// number, its monitor block holds the signals of one instant (following error
// = command - position, the absolute position a fixed offset from the motor
// position), the torque command stays within the torque limits, and the
// capture memory holds exactly the recorded samples at their places (floats
// that are numbers, the positions of one instant), nothing beyond them.
//
// Input: 14 gain and limit registers and 5 move registers (2 bytes each, high
// first), the signal numbers of CH1..CH4 and the interval (one byte each),
// then commands, one byte each: how long the drive runs (1..32 ms) and
// whether a stop, a run, an enable change or an alarm clear comes first.
#include "ServoChecks.h"

#include "common/DriveCommands.h"
#include "common/DriveSignals.h"
#include "common/MonitorMap.h"
#include "sim/Capture.h"
#include "sim/DriveModel.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using drivesim::Capture;
using drivesim::DriveModel;

// The first failed check of a run.
struct Failed {
    const char *what;
};

void expect(bool ok, const char *what)
{
    if (!ok)
        throw Failed{what};
}

constexpr uint16_t kGainRegisters[] = {5, 6, 9, 10, 17, 18, 19, 40, 41, 43, 44, 50, 58, 80};
constexpr uint16_t kMoveRegisters[] = {97, 98, 99, 29, 30};
constexpr std::size_t kHeader = 2 * (std::size(kGainRegisters) + std::size(kMoveRegisters)) + 5;
constexpr uint32_t kAbsoluteOffset = 1234567;

uint32_t pair(const DriveModel &m, uint32_t address)
{
    return uint32_t(m.peek(uint16_t(address))) | uint32_t(m.peek(uint16_t(address + 1))) << 16;
}

void checkMonitor(const DriveModel &m)
{
    expect(pair(m, 145) == pair(m, 143) - pair(m, 141),
          "monitor: following error is not command - position");
    expect(pair(m, 154) - pair(m, 141) == kAbsoluteOffset,
          "monitor: absolute position is not the motor position plus its offset");
    // Torque command in % of rated torque: the limits allow 300 % at most.
    expect(std::abs(int(int16_t(m.peek(151)))) <= 300, "monitor: torque command beyond the limits");
}

// The capture memory after a recording of `count` samples of `signals`.
void checkCapture(const DriveModel &m, const std::vector<int> &signals, int points, int count)
{
    const int channels = int(signals.size());
    expect(count >= 0 && count <= points, "sample count outside 0..N");
    auto word = [&](int c, int i) {
        return pair(m, Capture::kMemory + 2 * uint32_t(points * c + i));
    };
    auto indexOf = [&](int signal) {
        for (int c = 0; c < channels; ++c)
            if (signals[std::size_t(c)] == signal)
                return c;
        return -1;
    };
    const int pos = indexOf(drivesignal::MotorPosition);
    const int cmd = indexOf(drivesignal::PositionCommand);
    const int err = indexOf(drivesignal::FollowingError);
    const int abs = indexOf(drivesignal::AbsolutePosition);
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < channels; ++c) {
            const int s = signals[std::size_t(c)];
            if (s >= 1 && s <= drivesignal::kSignalCount && !drivesignal::recordedAsInteger(s))
                expect(std::isfinite(std::bit_cast<float>(word(c, i))),
                       "capture: a float sample is not a number");
            if (s == drivesignal::TorqueCommand)
                expect(std::fabs(std::bit_cast<float>(word(c, i))) <= 300.01f,
                      "capture: torque command beyond the limits");
        }
        if (pos >= 0 && cmd >= 0 && err >= 0)
            expect(word(err, i) == word(cmd, i) - word(pos, i),
                  "capture: following error is not command - position");
        if (pos >= 0 && abs >= 0)
            expect(word(abs, i) - word(pos, i) == kAbsoluteOffset,
                  "capture: absolute position is not the motor position plus its offset");
    }
    // Nothing beyond the samples taken so far, nor beyond the recorded channels.
    for (int c = 0; c < channels; ++c)
        for (int i = count; i < points; ++i)
            expect(word(c, i) == 0, "capture: memory written beyond the samples taken");
    for (uint32_t a = Capture::kMemory + 2 * uint32_t(points * channels);
         a < Capture::kMemory + Capture::kMemoryRegisters; ++a)
        expect(m.peek(uint16_t(a)) == 0, "capture: memory written beyond the recorded channels");
}

} // namespace

namespace servochecks {

namespace {

void run(const uint8_t *data, size_t size)
{
    if (size < kHeader)
        return;
    DriveModel model;
    drivesim::Timing timing;
    timing.captureSpeed = 1; // the fuzzer's clock below is the real time
    model.setTiming(timing);
    auto now = DriveModel::Clock::time_point{} + std::chrono::hours(1);
    const uint8_t *p = data;
    auto take16 = [&p] {
        const uint16_t v = uint16_t(p[0] << 8 | p[1]);
        p += 2;
        return v;
    };
    for (uint16_t a : kGainRegisters)
        model.write(a, take16(), now);
    for (uint16_t a : kMoveRegisters)
        model.write(a, take16(), now);
    std::vector<int> signals;
    for (int k = 1; k <= 4; ++k) {
        const int s = *p++ % 16; // numbers the drive does not know too
        model.write(uint16_t(Capture::kSetUp + k), uint16_t(s), now);
        if (s != 0)
            signals.push_back(s);
    }
    model.write(Capture::kSetUp, uint16_t(signals.size()), now);
    model.write(Capture::kInterval, uint16_t((*p++ % 20 + 1) * 100), now);
    model.write(9807, uint16_t(DRIVE_CAPTURE_ARM_WORD), now);
    model.write(53, 2, now);
    const int points = Capture::pointsFor(int(signals.size()));

    int lastCount = 0;
    bool held = false;
    for (; p < data + size; ++p) {
        switch (*p >> 5) {
        case 1: model.write(53, 0, now); break;
        case 2: model.write(53, 2, now); break; // a new move keeps the capture running
        case 3: model.write(95, held = !held, now); break;
        case 4: model.write(501, uint16_t(DRIVE_ALARM_CLEAR_WORD), now); break; // lets a trip go
        default: break;
        }
        now += std::chrono::milliseconds(1 + (*p & 31));
        model.advance(now);
        checkMonitor(model);
        const int count = int16_t(model.peek(9808));
        expect(count >= lastCount, "sample count went back");
        lastCount = count;
        if (points == 0)
            expect(count == 0, "samples counted without a channel");
    }
    if (points > 0)
        checkCapture(model, signals, points, lastCount);
}

} // namespace

std::string check(const uint8_t *data, size_t size)
{
    try {
        run(data, size);
    } catch (const Failed &f) {
        return f.what;
    }
    return {};
}

} // namespace servochecks
