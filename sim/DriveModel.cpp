#include "sim/DriveModel.h"

#include "common/DriveCommands.h"
#include "common/MonitorMap.h"
#include "sim/LumoTables.h"

#include <algorithm>
#include <cmath>

namespace drivesim {

namespace {

// Alarm codes the drive raises itself; the sample database's AlarmTable
// names them.
constexpr uint16_t kAlarmParameterStore = 12;
constexpr uint16_t kAlarmFollowingError = 15;
constexpr uint16_t kAlarmCommTimeout = 21;

int16_t asSigned(uint16_t v) { return static_cast<int16_t>(v); }

const lumodb::Model *findModel(const std::string &name)
{
    for (const lumodb::Model &m : lumodb::kModels)
        if (name == m.name)
            return &m;
    return nullptr;
}

} // namespace

DriveModel::DriveModel()
{
    put32(drivereg::kPositionIncrement, 10000); // pulses of a jog step
    selectModel("KTA_X");
}

bool DriveModel::selectModel(const std::string &name)
{
    const lumodb::Model *m = findModel(name);
    if (!m)
        return false;
    m_model = name;
    m_params = m;
    m_nParams = m->count;
    const uint16_t alarm = m_regs[drivereg::kAlarm1]; // active alarms stay
    std::fill_n(m_regs.begin(), drivereg::kParameterSlots, uint16_t(0));
    for (int a = 0; a < m->count; ++a)
        m_regs[static_cast<std::size_t>(a)] = static_cast<uint16_t>(m->parameters[a].value);
    m_regs[drivereg::kAlarm1] = alarm;
    // The table's entry of the bus voltage monitor is the model's supply.
    const int bus = monitormap::kBusVoltageRegister;
    m_busVoltage = m->count > bus ? static_cast<uint16_t>(m->parameters[bus].value) : 310;
    std::copy_n(m_regs.begin(), drivereg::kParameterSlots, m_stored.begin());
    return true;
}

void DriveModel::setLoad(const LoadSettings &load) { m_servo.setLoad(load); }

void DriveModel::powerCycle()
{
    std::copy_n(m_stored.begin(), drivereg::kParameterSlots, m_regs.begin());
    const bool cutOff = m_saving;
    m_saving = false;
    m_saveDone.reset();
    m_regs[drivereg::kSaveStatus] = 0;
    m_regs[drivereg::kSaveCommand] = 0;
    m_regs[drivereg::kAlarm1] = 0;
    m_regs[drivereg::kAlarm2] = 0;
    const LoadSettings load = m_servo.load();
    m_servo = ServoModel();
    m_servo.setLoad(load);
    m_servo.setHeld(asSigned(m_regs[drivereg::kEnable]) > 0); // as stored
    m_capture = Capture();
    m_regs[drivereg::kCaptureCount] = 0;
    m_lastAdvance.reset();
    m_clockDebt = 0;
    m_lastRequest.reset();
    m_silenceTripped = false;
    if (cutOff)
        raiseAlarm(kAlarmParameterStore);
}

void DriveModel::heardFromMaster(Clock::time_point now)
{
    watchMaster(now);
    m_lastRequest = now;
    m_silenceTripped = false;
}

void DriveModel::watchMaster(Clock::time_point now)
{
    const int timeoutMs = asSigned(m_regs[drivereg::kCommWatchdog]);
    if (timeoutMs <= 0 || !m_lastRequest || m_silenceTripped)
        return;
    const auto deadline = *m_lastRequest + std::chrono::milliseconds(timeoutMs);
    if (now <= deadline)
        return;
    // The motor runs up to the moment the drive notices the silence, then
    // ramps down from there.
    if (!m_lastAdvance || deadline > *m_lastAdvance)
        advanceServo(deadline);
    m_silenceTripped = true;
    raiseAlarm(kAlarmCommTimeout);
    m_servo.stop();
}

bool DriveModel::commTripped() const
{
    return m_regs[drivereg::kAlarm1] == kAlarmCommTimeout || m_regs[drivereg::kAlarm2] == kAlarmCommTimeout;
}

void DriveModel::raiseAlarm(uint16_t code)
{
    if (code == 0 || m_regs[drivereg::kAlarm1] == code || m_regs[drivereg::kAlarm2] == code)
        return;
    if (m_regs[drivereg::kAlarm1] == 0)
        m_regs[drivereg::kAlarm1] = code;
    else if (m_regs[drivereg::kAlarm2] == 0)
        m_regs[drivereg::kAlarm2] = code;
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

int DriveModel::writeRefusal(uint16_t address, const uint16_t *values, uint16_t count) const
{
    const uint32_t end = uint32_t(address) + count; // exclusive
    if (end > 0x10000)
        return 2;
    // The sample count and the capture memory belong to the drive.
    if ((address <= drivereg::kCaptureCount && end > drivereg::kCaptureCount) || end > drivereg::kCaptureMemory)
        return 2;
    // A parameter takes only values of its range, as signed 16-bit numbers.
    const lumodb::Parameter *table = m_params->parameters;
    for (uint32_t a = address; a < end && a < uint32_t(m_nParams); ++a) {
        const int v = asSigned(values[a - address]);
        if (!isStatusRegister(uint16_t(a)) && (v < table[a].min || v > table[a].max))
            return 3;
    }
    return 0;
}

void DriveModel::write(uint16_t address, uint16_t value, Clock::time_point now)
{
    advance(now);
    if (isStatusRegister(address))
        return; // the drive's own values; a download of the whole table writes them back
    m_regs[address] = value;
    const auto word = asSigned(value);
    switch (address) {
    case drivereg::kSaveCommand:
        // The KTA family's save status is the command register itself,
        // busy until it falls to 0; the other models report in register 200
        // and keep the command word.
        if (word == DRIVE_SAVE_WORD) {
            if (!ktaFamily())
                m_regs[drivereg::kSaveStatus] = 1; // busy
            m_saving = true;
            m_saveDone.reset();
            if (m_timing.saveMs >= 0)
                m_saveDone = now + std::chrono::milliseconds(m_timing.saveMs);
            advance(now);
        }
        break;
    case drivereg::kAlarmClear:
    case drivereg::kAlarmClearKta:
        if (word == DRIVE_ALARM_CLEAR_WORD &&
            (address == drivereg::kAlarmClearKta) == ktaFamily()) {
            m_regs[drivereg::kAlarm1] = 0;
            m_regs[drivereg::kAlarm2] = 0;
            m_regs[address] = 0;
            m_servo.clearTrip(); // a tripped servo may run again
        }
        break;
    case drivereg::kCaptureArm:
        if (word == DRIVE_CAPTURE_ARM_WORD) {
            m_capture.arm(m_regs.data());
            if (m_servo.moving())
                m_capture.start(); // already moving: record from now
            m_regs[drivereg::kCaptureCount] = 0;
        }
        break;
    case drivereg::kRun:
        // 2 starts the trial move (the run records an armed capture); any
        // other value ramps the motor down and ends the run.
        if (word == DRIVE_RUN_WORD) {
            // A tripped drive does not run until its alarm is cleared; an
            // armed capture waits for a move that runs.
            m_servo.setGains(ServoGains::fromRegisters(m_regs.data()));
            if (!commTripped() && m_servo.startMove(moveSettings()))
                m_capture.start();
        } else {
            m_servo.stop();
        }
        break;
    case drivereg::kEnable:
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
        m_saving = false;
        std::copy_n(m_regs.begin(), drivereg::kParameterSlots, m_stored.begin());
        m_regs[drivereg::saveStatusRegister(ktaFamily())] = 0;
        ++m_nSaves;
    }
    watchMaster(now);
    advanceServo(now);
}

MoveSettings DriveModel::moveSettings() const
{
    MoveSettings move;
    move.travelPulses = asSigned(m_regs[drivereg::kRevolutions]) * MoveProfile::kPulsesPerRev +
                        asSigned(m_regs[drivereg::kPulses]);
    move.speedRpm = asSigned(m_regs[drivereg::kSpeed]);
    move.accelMs = asSigned(m_regs[drivereg::kAccelTime]);
    move.decelMs = asSigned(m_regs[drivereg::kDecelTime]);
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
            if (const std::int64_t quiet = std::min(ticks, m_capture.ticksBeforeSample());
                quiet > 0 && m_servo.atRest()) {
                // Between two samples of a motor at rest: skip to the next.
                m_servo.idle(quiet);
                m_capture.idle(quiet);
                ticks -= quiet;
                continue;
            }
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
    m_regs[drivereg::kCaptureCount] = static_cast<uint16_t>(count);
    updateMonitor();
}

// The following error went beyond its limit: the drive trips with alarm 15.
void DriveModel::raiseFollowingErrorAlarm() { raiseAlarm(kAlarmFollowingError); }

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
    m_regs[monitormap::kBusVoltageRegister] = m_busVoltage;
}

} // namespace drivesim
