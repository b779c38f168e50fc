#include "sim/DriveModel.h"

#include "common/DriveCommands.h"
#include "sim/LumoTables.h"

#include <algorithm>
#include <cmath>

namespace drivesim {

namespace {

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
    put32(330, 10000); // position increment of a jog step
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
    std::fill_n(m_regs.begin(), reg::ParameterSlots, uint16_t(0));
    for (int a = 0; a < m->count; ++a)
        m_regs[static_cast<std::size_t>(a)] = static_cast<uint16_t>(m->parameters[a].value);
    std::copy_n(m_regs.begin(), reg::ParameterSlots, m_stored.begin());
    return true;
}

bool DriveModel::isStatusRegister(uint16_t address)
{
    return (address >= reg::MonitorFirst && address < reg::MonitorFirst + reg::MonitorCount) ||
           address == reg::Alarm1 || address == reg::Alarm2;
}

void DriveModel::raiseAlarm(uint16_t code)
{
    if (code == 0 || m_regs[reg::Alarm1] == code || m_regs[reg::Alarm2] == code)
        return;
    if (m_regs[reg::Alarm1] == 0)
        m_regs[reg::Alarm1] = code;
    else if (m_regs[reg::Alarm2] == 0)
        m_regs[reg::Alarm2] = code;
}

int DriveModel::pointsFor(int channels)
{
    switch (channels) {
    case 1: return 8192;
    case 2: return 4096;
    case 3:
    case 4: return 2048;
    default: return 0;
    }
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
    if ((address <= reg::CaptureCount && end > reg::CaptureCount) || end > reg::CaptureMemory)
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
    case reg::SaveCommand:
        // The KTA family's save status is the command register itself,
        // busy until it falls to 0; the other models report in register 200
        // and keep the command word.
        if (word == DRIVE_SAVE_WORD) {
            if (!ktaFamily())
                m_regs[reg::SaveStatus] = 1; // busy
            m_saveDone.reset();
            if (m_timing.saveMs >= 0)
                m_saveDone = now + std::chrono::milliseconds(m_timing.saveMs);
            advance(now);
        }
        break;
    case reg::AlarmClear:
    case reg::AlarmClearKta:
        if (word == DRIVE_ALARM_CLEAR_WORD &&
            (address == reg::AlarmClearKta) == ktaFamily()) {
            m_regs[reg::Alarm1] = 0;
            m_regs[reg::Alarm2] = 0;
            m_regs[address] = 0;
        }
        break;
    case reg::CaptureArm:
        if (word == DRIVE_CAPTURE_ARM_WORD)
            armCapture(now);
        break;
    case reg::Run:
        if (word == 2)
            startRun(now);
        else
            stopRun(now);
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
        m_regs[ktaFamily() ? reg::SaveCommand : reg::SaveStatus] = 0;
        ++m_nSaves;
    }
    if (m_captureStart) {
        const double us = std::chrono::duration<double, std::micro>(now - *m_captureStart).count();
        double n = m_timing.captureSpeed <= 0
                       ? m_nCapturePoints
                       : std::floor(us * m_timing.captureSpeed / m_captureIntervalUs);
        n = std::min<double>(n, m_nCapturePoints);
        if (m_timing.captureStallAt >= 0)
            n = std::min<double>(n, m_timing.captureStallAt);
        m_regs[reg::CaptureCount] = static_cast<uint16_t>(n);
        if (n >= m_nCapturePoints)
            m_captureStart.reset();
    }
    if (m_run)
        updateMonitor(std::chrono::duration<double>(now - *m_runStart).count());
}

MoveSettings DriveModel::moveSettings() const
{
    MoveSettings move;
    move.travelPulses = asSigned(m_regs[reg::Revolutions]) * MotionProfile::kPulsesPerRev +
                        asSigned(m_regs[reg::Pulses]);
    move.speedRpm = asSigned(m_regs[reg::Speed]);
    move.accelMs = asSigned(m_regs[reg::AccelTime]);
    move.decelMs = asSigned(m_regs[reg::DecelTime]);
    return move;
}

void DriveModel::armCapture(Clock::time_point now)
{
    // The recorded channels are those with a signal, packed in CH1..CH4 order.
    int signals[4];
    int channels = 0;
    for (int k = 1; k <= 4; ++k)
        if (m_regs[reg::CaptureChannels + k] != 0)
            signals[channels++] = m_regs[reg::CaptureChannels + k];
    m_nCapturePoints = pointsFor(channels);
    m_regs[reg::CaptureCount] = 0;
    m_captureStart.reset();
    if (channels == 0)
        return;
    const int interval = asSigned(m_regs[reg::CaptureInterval]);
    m_captureIntervalUs = interval > 0 ? interval : 100;
    const MotionProfile profile(moveSettings());
    uint32_t address = reg::CaptureMemory;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < m_nCapturePoints; ++i, address += 2)
            put32(address, profile.sample(signals[c], i * m_captureIntervalUs * 1e-6));
    m_captureStart = now;
    advance(now);
}

void DriveModel::startRun(Clock::time_point now)
{
    m_run.emplace(moveSettings());
    m_runStart = now;
}

void DriveModel::stopRun(Clock::time_point)
{
    if (!m_run)
        return;
    m_run.reset();
    m_regs[140] = 0;
    m_regs[147] = 0;
    m_regs[148] = 0;
}

// Monitor block 140..155: speed, three positions, torque, current and the
// absolute position; 149, 150, 151 (bus voltage) and 152 (temperature) are
// left alone.
void DriveModel::updateMonitor(double t)
{
    const MotionProfile &p = *m_run;
    auto s16 = [](double v) {
        return static_cast<uint16_t>(static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0)));
    };
    // Positions wrap around in 32 bits, as the drive's counters do.
    auto s32 = [](double v) { return static_cast<uint32_t>(static_cast<int64_t>(v)); };
    m_regs[140] = s16(std::round(p.value(ActualSpeed, t)));
    put32(141, s32(p.value(MotorPosition, t)));
    put32(143, s32(p.value(PositionCommand, t)));
    put32(145, s32(p.value(FollowingError, t)));
    m_regs[147] = s16(std::round(p.value(ActualTorque, t)));
    m_regs[148] = s16(std::round(10 * std::fabs(p.value(CurrentA, t)))); // 0.1 A
    put32(154, s32(p.value(AbsolutePosition, t)));
}

} // namespace drivesim
