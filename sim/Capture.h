#pragma once
// The drive's high-rate capture: armed with the set-up of registers
// 9801..9806, started by the trial move, it samples up to four signals every
// interval into the capture memory from register 10000: the recorded channels
// one after the other, N samples each, a sample in two registers with the low
// half first; positions as int32, the other signals as IEEE-754 float bits.

#include "common/DriveRegisters.h"
#include "sim/ServoModel.h"

#include <cstdint>

namespace drivesim {

class Capture {
public:
    static constexpr std::uint16_t kSetUp = drivereg::kCaptureChannels; // then the signals
    static constexpr std::uint16_t kInterval = drivereg::kCaptureInterval; // microseconds
    static constexpr std::uint32_t kMemory = drivereg::kCaptureMemory;
    static constexpr int kMemoryRegisters = drivereg::kCaptureMemoryRegisters;

    // Points per channel for a number of recorded channels.
    static int pointsFor(int channels);

    // Takes the set-up from the register file and clears the capture memory
    // there; the capture waits for its start. regs must outlive the capture.
    void arm(std::uint16_t *regs);
    // The move has started: recording begins with the next control period.
    void start();
    bool waiting() const { return m_waiting; }
    bool recording() const { return m_recording; }
    int count() const { return m_count; }
    int points() const { return m_points; }
    // Control periods until the last sample is taken.
    std::int64_t ticksToFinish() const;
    // Called after every control period of the model while recording.
    void afterTick(ServoModel &servo);
    // Control periods that pass before the next sample is taken, and
    // letting n of them pass (n <= ticksBeforeSample()) while the servo
    // rests: the same as n calls of afterTick then.
    std::int64_t ticksBeforeSample() const { return m_recording ? m_ticksToNext : 0; }
    void idle(std::int64_t n) { m_ticksToNext -= n; }

private:
    std::uint16_t *m_regs = nullptr;
    int m_signals[4] = {};
    int m_channels = 0;
    int m_points = 0;
    int m_count = 0;
    std::int64_t m_intervalTicks = 1;
    std::int64_t m_ticksToNext = 0;
    bool m_waiting = false, m_recording = false;
};

} // namespace drivesim
