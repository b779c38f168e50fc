#pragma once
// The rule of every command that starts a trial move: the command ends the
// move on each of its ways out, a finished job (unless told to leave the
// motor running), a failure, or SIGINT, SIGTERM or SIGHUP.

#include "cli/CliArgs.h"
#include "cli/SignalWatch.h"

#include <QString>

#include <optional>

namespace cli {

class DriveLink;

// Writes the stop word to register 53 (tried once more after a lost or
// garbled reply) and reads back that the drive holds it. Throws Failure with
// the reason when it cannot.
void stopMotor(DriveLink &link, int device);

// A command ended by a signal: the text says whether the motor was stopped;
// the exit status is 128 + the signal's number when it was, 3 when the motor
// may still turn.
class Interrupted : public Failure
{
public:
    Interrupted(const QString &text, int status) : Failure(text), m_status(status) {}
    int status() const { return m_status; }

private:
    int m_status;
};

class OwnedMove
{
public:
    OwnedMove(DriveLink &link, int device) : m_link(link), m_device(device) {}
    // A move still running when the command leaves by a way nobody foresaw
    // (an exception other than Failure): stopped, as far as the link can.
    ~OwnedMove();
    OwnedMove(const OwnedMove &) = delete;
    OwnedMove &operator=(const OwnedMove &) = delete;

    // The run word is about to go out: from here the motor may turn, and the
    // signals wait for the command to stop it.
    void starting();
    // Stops the motor; throws Failure when it cannot (and from then on
    // without trying again).
    void stop();
    // The job is done and the motor is to go on turning (--keep-running);
    // a signal still stops it.
    void keepRunning() { m_keep = true; }
    // After a signal: stops the motor and throws Interrupted.
    void checkSignals();
    // The command failed: stops the motor and throws the failure again,
    // saying what became of the motor.
    [[noreturn]] void fail(const Failure &failure);

private:
    DriveLink &m_link;
    int m_device;
    bool m_mayRun = false; // the run word may have gone out, and no stop since
    bool m_keep = false;   // leave the motor turning when the command ends
    std::optional<QString> m_stopFailure; // why the stop failed
    std::optional<SignalWatch> m_watch;
};

} // namespace cli
