#pragma once
// The simulated drive's register file and its reactions to writes: parameter
// save with its status registers, alarm codes and their clearing, the trial
// move and its monitor block, and the high-rate capture. Not thread-safe; the
// owner serialises access. Time-dependent state advances on every access.

#include "sim/DriveSim.h"
#include "sim/Capture.h"
#include "sim/ServoModel.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

namespace drivesim {

namespace reg {
constexpr uint16_t ConnectionTest = 2;
constexpr uint16_t ControlMode = 4;
constexpr uint16_t AccelTime = 29, DecelTime = 30;
constexpr uint16_t Run = 53;
constexpr uint16_t Enable = 95;
constexpr uint16_t Revolutions = 97, Pulses = 98, Speed = 99;
constexpr uint16_t MonitorFirst = 140, MonitorCount = 16;
constexpr uint16_t Alarm1 = 160;
constexpr uint16_t SaveStatus = 200, AlarmClear = 201, Alarm2 = 202;
constexpr uint16_t SaveCommand = 500, AlarmClearKta = 501;
constexpr uint16_t CaptureChannels = 9801, CaptureInterval = 9806, CaptureArm = 9807,
                   CaptureCount = 9808;
constexpr uint32_t CaptureMemory = 10000;
constexpr int ParameterSlots = 200;
} // namespace reg

class DriveModel {
public:
    using Clock = std::chrono::steady_clock;

    DriveModel();

    void setTiming(const Timing &timing) { m_timing = timing; }
    const Timing &timing() const { return m_timing; }

    // What a master reads; advances time-dependent state first.
    uint16_t read(uint16_t address, Clock::time_point now);
    // Modbus exception code for a write of count registers, 0 when allowed.
    int writeRefusal(uint16_t address, uint16_t count) const;
    // A master's write, with the drive's reaction.
    void write(uint16_t address, uint16_t value, Clock::time_point now);
    // Test access: no reaction, no advance.
    void poke(uint16_t address, uint16_t value) { m_regs[address] = value; }
    uint16_t peek(uint16_t address) const { return m_regs[address]; }
    void advance(Clock::time_point now);

    uint64_t saveCount() const { return m_nSaves; }

private:
    void advanceServo(Clock::time_point now);
    void updateMonitor();
    void raiseFollowingErrorAlarm();
    MoveSettings moveSettings() const;
    void put32(uint32_t address, uint32_t value);

    std::array<uint16_t, 65536> m_regs{};
    std::array<uint16_t, reg::ParameterSlots> m_stored{}; // the drive's non-volatile copy
    Timing m_timing;
    uint64_t m_nSaves = 0;
    std::optional<Clock::time_point> m_saveDone;
    // The servo and its capture run on the drive's own clock, which follows
    // real time (times Timing::captureSpeed) from one access to the next.
    ServoModel m_servo;
    Capture m_capture;
    std::optional<Clock::time_point> m_lastAdvance;
    double m_clockDebt = 0; // seconds the drive's clock still has to run
};

} // namespace drivesim
