#include "sim/DriveModel.h"

#include "common/DriveCommands.h"
#include "common/MonitorMap.h"

#include <algorithm>
#include <cmath>

namespace drivesim {

namespace {

// Factory settings of the parameter table: loop gains, filters and the trial
// move. Parameters not listed hold 0.
struct Default {
    uint16_t address;
    int16_t value;
};
constexpr Default kDefaults[] = {
    {0, 0},     {1, 0},    {reg::ConnectionTest, 1}, {5, 40},    {6, 0},
    {9, 1},     {10, 1},   {17, 150},                {18, 200},  {19, 100},
    {29, 100},  {30, 100}, {43, 80},                 {44, 120},  {50, 10},
    {80, 0},    {95, 0},   {97, 10},                 {98, 0},    {99, 1000},
    {109, 100}, {151, 310}, {152, 35},
};

int16_t asSigned(uint16_t v) { return static_cast<int16_t>(v); }

} // namespace

DriveModel::DriveModel()
{
    for (const Default &d : kDefaults)
        m_regs[d.address] = static_cast<uint16_t>(d.value);
    put32(330, 10000); // position increment of a jog step
    std::copy_n(m_regs.begin(), reg::ParameterSlots, m_stored.begin());
}

void DriveModel::put32(uint32_t address, uint32_t value)
{
    m_regs[address & 0xFFFF] = static_cast<uint16_t>(value & 0xFFFF);
    m_regs[(address + 1) & 0xFFFF] = static_cast<uint16_t>(value >> 16);
}

uint16_t DriveModel::read(uint16_t address, Clock::time_point now)
{
    advance(now);
    return m_regs[address];
}

int DriveModel::writeRefusal(uint16_t address, uint16_t count) const
{
    const uint32_t end = uint32_t(address) + count; // exclusive
    if (end > 0x10000)
        return 2;
    // The sample count and the capture memory belong to the drive.
    if ((address <= reg::CaptureCount && end > reg::CaptureCount) || end > reg::CaptureMemory)
        return 2;
    return 0;
}

void DriveModel::write(uint16_t address, uint16_t value, Clock::time_point now)
{
    advance(now);
    m_regs[address] = value;
    const auto word = asSigned(value);
    switch (address) {
    case reg::SaveCommand:
        if (word == DRIVE_SAVE_WORD) {
            m_regs[reg::SaveStatus] = 1; // busy
            m_saveDone.reset();
            if (m_timing.saveMs >= 0)
                m_saveDone = now + std::chrono::milliseconds(m_timing.saveMs);
            advance(now);
        }
        break;
    case reg::AlarmClear:
    case reg::AlarmClearKta:
        if (word == DRIVE_ALARM_CLEAR_WORD) {
            m_regs[reg::Alarm1] = 0;
            m_regs[reg::Alarm2] = 0;
            m_regs[address] = 0;
        }
        break;
    case reg::CaptureArm:
        if (word == DRIVE_CAPTURE_ARM_WORD) {
            m_capture.arm(m_regs.data());
            if (m_servo.moving())
                m_capture.start(); // already moving: record from now
            m_regs[reg::CaptureCount] = 0;
        }
        break;
    case reg::Run:
        // 2 starts the trial move (the run records an armed capture); any
        // other value ramps the motor down and ends the run.
        if (word == 2) {
            m_servo.setGains(ServoGains::fromRegisters(m_regs.data()));
            m_servo.startMove(moveSettings());
            m_capture.start();
        } else {
            m_servo.stop();
        }
        break;
    case reg::Enable:
        m_servo.setHeld(word > 0);
        break;
    default:
        break;
    }
}

void DriveModel::advance(Clock::time_point now)
{
    if (m_saveDone && now >= *m_saveDone) {
        m_saveDone.reset();
        std::copy_n(m_regs.begin(), reg::ParameterSlots, m_stored.begin());
        m_regs[reg::SaveCommand] = 0;
        m_regs[reg::SaveStatus] = 0;
        ++m_nSaves;
    }
    advanceServo(now);
}

MoveSettings DriveModel::moveSettings() const
{
    MoveSettings move;
    move.travelPulses = asSigned(m_regs[reg::Revolutions]) * MoveProfile::kPulsesPerRev +
                        asSigned(m_regs[reg::Pulses]);
    move.speedRpm = asSigned(m_regs[reg::Speed]);
    move.accelMs = asSigned(m_regs[reg::AccelTime]);
    move.decelMs = asSigned(m_regs[reg::DecelTime]);
    return move;
}

// Runs the servo (and the capture) up to now on the drive's clock, then shows
// its state in the monitor block and the sample count.
void DriveModel::advanceServo(Clock::time_point now)
{
    const double real =
        m_lastAdvance ? std::chrono::duration<double>(now - *m_lastAdvance).count() : 0;
    m_lastAdvance = now;
    const double speed = m_timing.captureSpeed > 0 ? m_timing.captureSpeed : 1;
    m_clockDebt += std::max(0.0, real) * speed;
    auto ticks = static_cast<std::int64_t>(std::floor(m_clockDebt / ServoModel::kTick));
    // Speed 0: a capture is recorded whole at once; the drive's clock runs
    // ahead and waits for real time afterwards.
    if (m_timing.captureSpeed <= 0)
        ticks = std::max(ticks, m_capture.ticksToFinish());
    m_clockDebt -= double(ticks) * ServoModel::kTick;

    m_servo.setGains(ServoGains::fromRegisters(m_regs.data()));
    while (ticks > 0) {
        if (m_capture.recording()) {
            m_servo.step();
            m_capture.afterTick(m_servo);
            --ticks;
        } else if (m_servo.atRest()) {
            m_servo.idle(ticks); // nothing changes: skip the steps
            ticks = 0;
        } else {
            // Up to 10 ms at a time, so that a trip is taken in good time.
            const std::int64_t n = std::min<std::int64_t>(ticks, 100);
            m_servo.step(n);
            ticks -= n;
        }
        if (m_servo.takeTrip())
            raiseFollowingErrorAlarm();
    }
    int count = m_capture.count();
    if (m_timing.captureStallAt >= 0)
        count = std::min(count, m_timing.captureStallAt);
    m_regs[reg::CaptureCount] = static_cast<uint16_t>(count);
    updateMonitor();
}

// The following error went beyond its limit: the drive trips with alarm 15.
void DriveModel::raiseFollowingErrorAlarm() { m_regs[reg::Alarm1] = 15; }

// The monitor block 140..155 shows the servo's state as the shared monitor map
// lays it out.
void DriveModel::updateMonitor()
{
    for (const monitormap::Entry &e : monitormap::kEntries) {
        const double v = std::round(m_servo.signal(e.signal) / e.scale);
        if (e.wide) // positions wrap around in 32 bits, as the drive's counters do
            put32(e.address, static_cast<uint32_t>(static_cast<int64_t>(v)));
        else
            m_regs[e.address] = static_cast<uint16_t>(
                static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0)));
    }
    m_regs[monitormap::kBusVoltageRegister] = 310;
}

} // namespace drivesim
