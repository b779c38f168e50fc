#pragma once
// The tuning assistant's traffic with the drive: the registers it keeps and
// gives back, the values it writes, and one trial move recorded and read
// back. Runs on the assistant's worker thread; plain code.
//
// Every failure throws TuneDrive::Stop with how the run is to end, so the
// sequence has one place that stops the motor and gives the originals back.
// Values are written with the link's one retry; the arm, run and stop words
// go out once each.

#include "common/TrialMove.h"
#include "common/WorkerThread.h"
#include "trial/CCaptureWorker.h"
#include "trial/TuneAssistant.h"

#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

class CLinkport;
class CLinkError;

namespace tune {

// The registers the assistant may touch, in the order they are read and
// written back: the gains, the filters, the inertia ratio, the trial move
// and the capture's set-up.
const std::vector<std::uint16_t> &touchedRegisters();
// The parameters among them it proposes values for, with their names.
struct NamedRegister {
    std::uint16_t address;
    const char *name; // UTF-8; the windows show it translated in the context "TuneDrive"
};
const std::vector<NamedRegister> &proposedRegisters();

// The capture every run records: 速度指令, 瞬时转速, 当前转矩 and 位置偏差 at
// 200 us, 2048 samples each (0.41 s).
constexpr int kCaptureIntervalUs = 200;
constexpr int kCapturePoints = 2048;
constexpr double kCaptureSeconds = kCaptureIntervalUs * 1e-6 * kCapturePoints;

// The four channels of a run's capture as numbers (NaN: not delivered).
struct RunCapture {
    std::vector<double> speedCommand, speed, torque, followingError;
};

class TuneDrive {
public:
    struct Stop {
        TuneResult::End end;
        QString text;
        int alarm = 0;
    };

    // secondAlarm: the model reports a second alarm code (register 202)
    // beside the first (160); both are watched then.
    TuneDrive(CLinkport *link, std::uint8_t device, const WorkerThread::Stop &stop, bool secondAlarm = false)
        : m_link(link), m_device(device), m_stop(stop), m_secondAlarm(secondAlarm) {}

    // Throws Stop(Cancelled) once a cancel was asked for.
    void checkCancel() const;
    // Throws Stop(Alarm) when the drive reports an alarm.
    void checkAlarm();

    // Reads every touched register; throws when one cannot be read.
    std::map<std::uint16_t, std::int16_t> readOriginals();
    // Reads what tells this drive from another of the kind (the motor code
    // P0-01); throws when it cannot be read.
    std::map<std::uint16_t, std::int16_t> readIdentity();
    void write(std::uint16_t reg, int value);

    // The connection the originals were read on: from here on every write
    // and move first checks that the port was not reopened meanwhile (a
    // port reopened at the same path may reach another drive), and throws
    // Stop(LinkLost) when it was.
    void keepConnection();
    std::optional<std::uint64_t> keptConnection() const { return m_generation; }
    bool connectionChanged() const;
    void checkConnection() const;
    // After a reopen, before anything is written: reads every kept register
    // and the identity back. Nothing when the drive is the one the originals
    // came from (the identity as kept, each register at its original or at
    // a value this run wrote to it: a write whose reply was lost may have
    // landed); otherwise what differs, or which register could not be read.
    std::optional<QString> otherDrive(const std::map<std::uint16_t, std::int16_t> &originals,
                                      const std::map<std::uint16_t, std::int16_t> &identity);
    // A value the register may hold besides its original (one written
    // before, by another run or an apply).
    void allow(std::uint16_t reg, std::int16_t value) { m_sent[reg].insert(value); }

    // One trial move of `move` with the capture armed; the motor stopped
    // after it. Throws on a refusal, a lost link, an alarm, a cancel (the
    // motor stopped first as far as the link allows) or a capture that did
    // not come back.
    RunCapture run(const tuning::TrialMove &move);

    // The stop word, once, and a read-back that the drive holds it; a drive
    // that still holds the run word gets one more. False when the drive
    // cannot be told (the link is gone) or does not take it.
    bool stopMotor();
    // Whether a run word may be out that no stop has followed.
    bool mayRun() const { return m_mayRun; }

    // Writes each original back and reads it again; the registers that do
    // not read their original.
    std::vector<std::uint16_t> restore(const std::map<std::uint16_t, std::int16_t> &originals);

    // After a lost link: waits (up to wait, cut short by a cancel) for the
    // port to be back, reopening it when nobody else does. True once it is.
    bool awaitLink(std::chrono::milliseconds wait);

    CLinkport *link() const { return m_link; }

private:
    [[noreturn]] void fail(const QString &what, const CLinkError &e);
    // The drive's alarm code: of 160, else of 202 where the model has it.
    int readAlarm();

    CLinkport *m_link;
    std::uint8_t m_device;
    WorkerThread::Stop m_stop;
    bool m_secondAlarm = false;
    bool m_mayRun = false;
    std::optional<std::uint64_t> m_generation;
    // Every value this run sent to a register (a reply lost or not).
    std::map<std::uint16_t, std::set<std::int16_t>> m_sent;
};

} // namespace tune
