/*
 * Talks to the drive over the link for one tuning run: keeps the registers, writes values, records
 * a trial move and puts the originals back. The callers take the connection's generation and read
 * identity and originals first, so that later writes and moves can tell a reopened port. Each
 * value sent is noted in m_sent, which otherDrive() later weighs against what the registers hold.
 * Link errors in the run's steps become a Stop exception through fail(), while stopMotor(),
 * restore() and awaitLink() report by return value, since they serve the clean-up after such a
 * throw.
 */
#include "trial/TuneDrive.h"

#include "common/DriveCommands.h"
#include "common/DriveRegisters.h"
#include "common/DriveSignals.h"
#include "linkport/CLinkport.h"
#include "linkport/LinkRetry.h"
#include "trial/CaptureDecode.h"

#include <QStringList>

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace tune {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Type codes (class x 256 + signal) of the four channels.
constexpr std::array<std::uint16_t, 4> kTypes{
    std::uint16_t(0x200 | drivesignal::SpeedCommand), std::uint16_t(0x200 | drivesignal::ActualSpeed),
    std::uint16_t(0x200 | drivesignal::ActualTorque), std::uint16_t(0x100 | drivesignal::FollowingError)};

// How often the alarm register is read while a run records and reads back.
constexpr auto kAlarmPoll = 300ms;

// Sorts link errors in two: a closed port or an I/O error means the link itself is gone, while any
// other kind leaves it in place. fail() picks the run's end by this, and stopMotor() gives up on
// the first sort but reads back after the second.
bool linkGone(const CLinkError &e)
{
    return e.kind() == LinkErrorKind::PortClosed || e.kind() == LinkErrorKind::Io;
}

QString regText(std::uint16_t reg) { return QStringLiteral("register %1").arg(reg); }

} // namespace

// readOriginals() reads in this order, but the map it fills is sorted by address, so restore()
// writes in address order. A register that a run writes must be listed here, or its original is
// neither kept nor given back.
const std::vector<std::uint16_t> &touchedRegisters()
{
    using namespace drivereg;
    static const std::vector<std::uint16_t> regs{
        kPositionGain, kSpeedGain, kSpeedIntegralTime, kTorqueFilter, kNotch1Frequency, kNotch1Depth,
        kNotch2Frequency, kNotch2Width, kNotch2Depth, kInertiaRatio, kAccelTime, kDecelTime, kRevolutions,
        kPulses, kSpeed, kCaptureChannels, captureSignalRegister(1), captureSignalRegister(2),
        captureSignalRegister(3), captureSignalRegister(4), kCaptureInterval};
    return regs;
}

// Each address here must also be in touchedRegisters(): the run looks its original up with
// map::at, which throws for a missing key. The names are only marked for translation and stay
// untranslated in the table.
const std::vector<NamedRegister> &proposedRegisters()
{
    using namespace drivereg;
    static const std::vector<NamedRegister> regs{
        {kInertiaRatio, QT_TRANSLATE_NOOP("TuneDrive", "负载惯量比")},
        {kSpeedGain, QT_TRANSLATE_NOOP("TuneDrive", "速度比例增益")},
        {kSpeedIntegralTime, QT_TRANSLATE_NOOP("TuneDrive", "速度积分时间常数")},
        {kPositionGain, QT_TRANSLATE_NOOP("TuneDrive", "位置比例增益")},
        {kNotch1Frequency, QT_TRANSLATE_NOOP("TuneDrive", "陷波器1频率")},
        {kNotch1Depth, QT_TRANSLATE_NOOP("TuneDrive", "陷波器1深度")},
        {kNotch2Frequency, QT_TRANSLATE_NOOP("TuneDrive", "陷波器2频率")},
        {kNotch2Width, QT_TRANSLATE_NOOP("TuneDrive", "陷波器2宽度")},
        {kNotch2Depth, QT_TRANSLATE_NOOP("TuneDrive", "陷波器2深度")},
        {kTorqueFilter, QT_TRANSLATE_NOOP("TuneDrive", "转矩指令滤波器")}};
    return regs;
}

void TuneDrive::checkCancel() const
{
    if (m_stop.requested())
        throw Stop{TuneResult::End::Cancelled, QStringLiteral("cancelled")};
}

// LinkLost makes the clean-up wait for the port before it writes anything; Failed lets it go on to
// the stop and the originals at once.
void TuneDrive::fail(const QString &what, const CLinkError &e)
{
    if (linkGone(e))
        throw Stop{TuneResult::End::LinkLost, what + QStringLiteral(": the link went away")};
    throw Stop{TuneResult::End::Failed, what + QStringLiteral(": ") + QString::fromStdString(e.what())};
}

// The first non-zero code wins, so the second register is read only when the first holds 0. Link
// errors pass through to the caller: checkAlarm() ends the run on them, the polling in run()
// ignores them.
int TuneDrive::readAlarm()
{
    if (const int first = linkretry::readValue(*m_link, m_device, drivereg::kAlarm1))
        return first;
    return m_secondAlarm ? linkretry::readValue(*m_link, m_device, drivereg::kAlarm2) : 0;
}

void TuneDrive::checkAlarm()
{
    int code = 0;
    try {
        code = readAlarm();
    } catch (const CLinkError &e) {
        fail(QStringLiteral("reading the alarm (%1%2)")
                 .arg(regText(drivereg::kAlarm1),
                      m_secondAlarm ? QStringLiteral(", %1").arg(drivereg::kAlarm2) : QString()),
             e);
    }
    if (code != 0)
        throw Stop{TuneResult::End::Alarm, QStringLiteral("the drive raised AL-%1").arg(code), code};
}

std::map<std::uint16_t, std::int16_t> TuneDrive::readOriginals()
{
    std::map<std::uint16_t, std::int16_t> values;
    for (std::uint16_t reg : touchedRegisters()) {
        try {
            values[reg] = linkretry::readValue(*m_link, m_device, reg);
        } catch (const CLinkError &e) {
            fail(QStringLiteral("keeping %1 before the first move").arg(regText(reg)), e);
        }
    }
    return values;
}

std::map<std::uint16_t, std::int16_t> TuneDrive::readIdentity()
{
    std::map<std::uint16_t, std::int16_t> values;
    try {
        values[drivereg::kMotorCode] = linkretry::readValue(*m_link, m_device, drivereg::kMotorCode);
    } catch (const CLinkError &e) {
        fail(QStringLiteral("reading the motor code (P0-01, %1)").arg(regText(drivereg::kMotorCode)), e);
    }
    return values;
}

void TuneDrive::keepConnection() { m_generation = m_link->LinkGeneration(); }

// Without a kept generation there is nothing to compare with, so this is false until
// keepConnection() has been called.
bool TuneDrive::connectionChanged() const { return m_generation && *m_generation != m_link->LinkGeneration(); }

void TuneDrive::checkConnection() const
{
    if (connectionChanged())
        throw Stop{TuneResult::End::LinkLost, QStringLiteral("the port was reopened during the run")};
}

// Goes through all registers instead of ending at the first mismatch, so the text names everything
// that differs. A register that cannot be read counts as a difference, because the drive is then
// not proven to be the same one.
std::optional<QString> TuneDrive::otherDrive(const std::map<std::uint16_t, std::int16_t> &originals,
                                             const std::map<std::uint16_t, std::int16_t> &identity)
{
    QStringList differs;
    auto readBack = [&](std::uint16_t reg) -> std::optional<std::int16_t> {
        try {
            return linkretry::readValue(*m_link, m_device, reg);
        } catch (const CLinkError &e) {
            differs << QStringLiteral("%1 could not be read (%2)").arg(regText(reg), QString::fromStdString(e.what()));
            return std::nullopt;
        }
    };
    for (const auto &[reg, kept] : identity) {
        const auto now = readBack(reg);
        if (now && *now != kept)
            differs << QStringLiteral("%1 holds %2, the drive tuned held %3").arg(regText(reg)).arg(*now).arg(kept);
    }
    for (const auto &[reg, original] : originals) {
        const auto now = readBack(reg);
        if (!now || *now == original)
            continue;
        // With an original of 40 and a 52 sent during the run, a register that now reads 40 or 52
        // passes, and one that reads 60 is reported.
        const auto sent = m_sent.find(reg);
        if (sent == m_sent.end() || !sent->second.count(*now))
            differs << QStringLiteral("%1 holds %2, neither its original %3 nor a value written to it")
                           .arg(regText(reg))
                           .arg(*now)
                           .arg(original);
    }
    if (differs.isEmpty())
        return std::nullopt;
    return differs.join(QStringLiteral(", "));
}

void TuneDrive::write(std::uint16_t reg, int value)
{
    checkConnection();
    // Noted before the write goes out: if the reply is lost the value may still have landed, and
    // otherDrive() must then accept it.
    m_sent[reg].insert(std::int16_t(value));
    try {
        linkretry::writeValue(*m_link, m_device, reg, std::int16_t(value));
    } catch (const CLinkError &e) {
        fail(QStringLiteral("writing %1 to %2").arg(value).arg(regText(reg)), e);
    }
}

// The order matters: set-up and move registers first, then a last cancel and alarm check, the arm
// word, and the run word after it, so that the recording is armed before the motor starts. Once
// the run word may be out, an exit either tries the stop word first or leaves mayRun() true for
// the clean-up to act on.
RunCapture TuneDrive::run(const tuning::TrialMove &move)
{
    checkCancel();
    checkConnection();
    // The selectors are sent by CCaptureWorker and not through write(), so their values are noted
    // here by hand.
    for (const SelectorWrite &w : CCaptureWorker::SelectorWrites(4, kTypes, std::int16_t(kCaptureIntervalUs)))
        m_sent[w.reg].insert(w.value);
    if (const auto refused = CCaptureWorker::WriteSelectors(m_link, m_device, 4, kTypes,
                                                            std::int16_t(kCaptureIntervalUs)))
        fail(QStringLiteral("setting up the capture (%1)").arg(regText(refused->write.reg)),
             CLinkError(refused->kind, "refused", refused->exceptionCode));
    // The travel is split into whole revolutions of 10000 pulses and a rest: 123456 gives 12 and
    // 3456. Integer division truncates towards zero, so -12345 gives -1 and -2345, both parts with
    // the sign of the travel.
    const long pulses = std::lround(move.travelPulses);
    write(drivereg::kRevolutions, int(pulses / 10000));
    write(drivereg::kPulses, int(pulses % 10000));
    write(drivereg::kSpeed, int(std::lround(move.speedRpm)));
    write(drivereg::kAccelTime, int(std::lround(move.accelMs)));
    write(drivereg::kDecelTime, int(std::lround(move.decelMs)));
    checkCancel();
    checkAlarm();

    CaptureSetup setup;
    setup.types = kTypes;
    setup.points = kCapturePoints;
    // The recording takes 0.41 s of the drive's clock; a drive that has not
    // filled its memory in 10 s will not.
    setup.waitLimit = 10s;
    setup.pollPeriod = 50ms;
    CCaptureWorker worker(m_link, m_device, setup, nullptr);
    try {
        // Once each: a repeated arm word restarts the recording, a repeated
        // run word could start a second move.
        linkretry::writeCommand(*m_link, m_device, drivereg::kCaptureArm, DRIVE_CAPTURE_ARM_WORD);
        // Set before the run word is sent, because a command whose reply is lost may still have
        // started the motor.
        m_mayRun = true;
        linkretry::writeCommand(*m_link, m_device, DRIVE_RUN_REGISTER, DRIVE_RUN_WORD);
    } catch (const CLinkError &e) {
        // fail() throws, so the stop has to be tried before it.
        stopMotor();
        fail(QStringLiteral("starting the move"), e);
    }
    const auto started = Clock::now();
    worker.start();
    auto lastAlarm = Clock::now();
    while (!worker.finished()) {
        m_stop.pause(20ms);
        const bool cancel = m_stop.requested();
        int alarm = 0;
        // The loop turns about every 20 ms, but the alarm is read at most every 300 ms to leave
        // the link to the capture's read-back.
        if (!cancel && Clock::now() - lastAlarm >= kAlarmPoll && !m_link->LinkLost()) {
            lastAlarm = Clock::now();
            try {
                alarm = readAlarm();
            } catch (const CLinkError &) {
                // The worker sees a link that went away; a lost reply tells nothing.
            }
        }
        if (cancel || alarm != 0) {
            // The capture worker is ended, with up to 5 s to finish, before the stop word takes
            // its turn on the link.
            worker.stop();
            worker.join(std::chrono::seconds(5));
            stopMotor();
            if (cancel)
                throw Stop{TuneResult::End::Cancelled, QStringLiteral("cancelled")};
            throw Stop{TuneResult::End::Alarm, QStringLiteral("the drive raised AL-%1").arg(alarm), alarm};
        }
    }
    const CaptureOutcome out = worker.outcome();
    // No stop word can be sent here; mayRun() stays true, and the clean-up stops the motor once
    // the link is back and the drive is known.
    if (out.end == CaptureOutcome::End::LinkEnded || m_link->LinkLost())
        throw Stop{TuneResult::End::LinkLost, QStringLiteral("the link went away during a move")};
    // The move is planned to end with the capture; the stop word ends the run.
    const tuning::MovePlan plan = tuning::planMove(move);
    if (std::isfinite(plan.end)) {
        // The planned end is rounded up to a whole millisecond with 20 ms added: 0.4237 s gives
        // 424 + 20 = 444 ms after the run word. The wait is skipped for a plan without a finite
        // end, and a pause that returns false cuts it short.
        const auto end = started + std::chrono::milliseconds(long(std::ceil(plan.end * 1000)) + 20);
        while (Clock::now() < end && m_stop.pause(10ms)) {
        }
    }
    const bool stopped = stopMotor();
    // Read before the stop's result is judged, so a drive in alarm ends the run as Alarm with its
    // code and not as a refused stop word.
    checkAlarm();
    if (!stopped)
        throw Stop{TuneResult::End::Failed, QStringLiteral("the drive did not take the stop word")};
    if (out.end == CaptureOutcome::End::TimedOut)
        throw Stop{TuneResult::End::Failed,
                   QStringLiteral("the drive did not fill its capture memory (%1 of %2 samples)")
                       .arg(std::max(0, out.counted))
                       .arg(kCapturePoints)};
    // A capture with gaps is accepted; the samples not delivered are NaN in the channels, and the
    // analysis has to cope with them.
    if (out.end != CaptureOutcome::End::Whole && out.end != CaptureOutcome::End::Gaps)
        throw Stop{TuneResult::End::Failed, QStringLiteral("the capture did not come back")};
    RunCapture c;
    const CaptureResult &r = worker.result();
    // The channel numbers follow the order of kTypes; changing one without the other would swap
    // the signals.
    c.speedCommand = capturedecode::channel(r, 0);
    c.speed = capturedecode::channel(r, 1);
    c.torque = capturedecode::channel(r, 2);
    c.followingError = capturedecode::channel(r, 3);
    checkCancel();
    return c;
}

bool TuneDrive::stopMotor()
{
    // A reopened port is told nothing until the drive behind it is known.
    if (m_link->LinkLost() || !m_link->GetConnectStatus() || connectionChanged())
        return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            linkretry::writeCommand(*m_link, m_device, DRIVE_RUN_REGISTER, DRIVE_STOP_WORD);
        } catch (const CLinkError &e) {
            if (linkGone(e))
                return false;
            // The reply was lost; the read-back tells whether the word landed.
        }
        try {
            if (linkretry::readValue(*m_link, m_device, DRIVE_RUN_REGISTER) == DRIVE_STOP_WORD) {
                // Cleared only once the read-back shows the stop word, so a stop that was sent but
                // not confirmed still counts as a motor that may run.
                m_mayRun = false;
                return true;
            }
        } catch (const CLinkError &) {
            return false;
        }
        // The drive still holds the run word: the first stop never reached
        // it, so a second one is no repeat.
    }
    return false;
}

// Does not go through write(), so it neither checks the connection nor notes the values: the
// caller must have settled which drive answers. One register's failure does not keep the rest from
// being written.
std::vector<std::uint16_t> TuneDrive::restore(const std::map<std::uint16_t, std::int16_t> &originals)
{
    std::vector<std::uint16_t> failed;
    for (const auto &[reg, value] : originals) {
        try {
            linkretry::writeValue(*m_link, m_device, reg, value);
            if (linkretry::readValue(*m_link, m_device, reg) == value)
                continue;
        } catch (const CLinkError &) {
        }
        // Reached by a link error as well as by a read-back that differs from the value written.
        failed.push_back(reg);
    }
    return failed;
}

// The port is tried before the time is checked, so even a wait of 0 gets one attempt; after that
// it is tried about every 250 ms.
bool TuneDrive::awaitLink(std::chrono::milliseconds wait)
{
    const auto until = Clock::now() + wait;
    for (;;) {
        if (m_link->GetConnectStatus() && !m_link->LinkLost())
            return true;
        if (m_link->LinkLost() && m_link->ReopenCom())
            return true;
        if (Clock::now() >= until || !m_stop.pause(250ms))
            return false;
    }
}

} // namespace tune
