#include "cli/OwnedMove.h"

#include "cli/DriveLink.h"
#include "common/DriveCommands.h"

namespace cli {

void stopMotor(DriveLink &link, int device)
{
    // The one command word tried again after a lost or garbled reply: a
    // second stop cannot start anything.
    link.write(device, DRIVE_RUN_REGISTER, DRIVE_STOP_WORD, true);
    const std::int16_t now = link.read(device, DRIVE_RUN_REGISTER);
    if (now != DRIVE_STOP_WORD)
        throw Failure(QStringLiteral("drive %1 on %2 reads %3 in register %4 after the stop word")
                          .arg(device)
                          .arg(link.options().port)
                          .arg(now)
                          .arg(DRIVE_RUN_REGISTER));
}

OwnedMove::~OwnedMove()
{
    if (!m_mayRun || m_keep || m_stopFailure)
        return;
    try {
        stopMotor(m_link, m_device);
    } catch (...) { // nothing more can be done on this way out
    }
}

void OwnedMove::starting()
{
    if (!m_watch)
        m_watch.emplace();
    m_mayRun = true;
}

void OwnedMove::stop()
{
    // One stop (with its one retry) per command: after a failed one the
    // next way out tells that failure instead of sending the word again.
    if (m_stopFailure)
        throw Failure(*m_stopFailure);
    try {
        stopMotor(m_link, m_device);
    } catch (const Failure &f) {
        m_stopFailure = f.text();
        throw;
    }
    m_mayRun = false;
}

void OwnedMove::checkSignals()
{
    const int signal = SignalWatch::caught();
    if (signal == 0)
        return;
    const QString what = QStringLiteral("interrupted (%1)").arg(QString::fromLatin1(signalName(signal)));
    if (!m_mayRun)
        throw Interrupted(what + QStringLiteral(": motor stopped"), 128 + signal);
    try {
        stop();
    } catch (const Failure &f) {
        throw Interrupted(what + QStringLiteral(": the motor could not be stopped and may still turn: ") +
                              f.text(),
                          kExitFailed);
    }
    throw Interrupted(what + QStringLiteral(": motor stopped"), 128 + signal);
}

void OwnedMove::fail(const Failure &failure)
{
    const bool mayRun = m_mayRun;
    try {
        stop();
    } catch (const Failure &f) {
        if (!mayRun)
            throw Failure(failure.text() + QStringLiteral("; the move was not started"));
        throw Failure(failure.text() + QStringLiteral("; the motor could not be stopped and may still turn: ") +
                      f.text());
    }
    throw Failure(failure.text() + QStringLiteral("; motor stopped"));
}

} // namespace cli
