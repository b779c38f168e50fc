#include "cli/CaptureCommand.h"

#include "cli/CaptureRequest.h"
#include "cli/CliOutput.h"
#include "cli/DriveLink.h"
#include "cli/OwnedMove.h"
#include "cli/SignalWatch.h"
#include "common/DriveCommands.h"
#include "common/DriveRegisters.h"
#include "trial/CCaptureWorker.h"
#include "trial/CaptureDecode.h"
#include "trial/CapturePlan.h"
#include "wave/WaveFile.h"

#include <QDateTime>

#include <condition_variable>
#include <mutex>
#include <optional>

namespace cli {

namespace {

// Hears the worker on its thread and wakes the command's thread.
class Listener : public CaptureListener
{
public:
    void captureProgress(std::uint32_t done, std::int32_t total) override
    {
        progress(QStringLiteral("capture: %1/%2").arg(done).arg(total));
    }
    void captureEnded() override { wakeUp(); }
    // Waits for the end of the capture (whole or not), the worker's thread
    // ending, or a signal. The worker never waits for an answer.
    void waitFor(CCaptureWorker &worker)
    {
        std::unique_lock lock(m_mutex);
        while (!m_done && !worker.finished() && !SignalWatch::caught())
            m_wake.wait_for(lock, std::chrono::milliseconds(50));
    }

private:
    void wakeUp()
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
        m_wake.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
};

// One write of the capture's set-up, the move or its command words; a
// failure says which of them it was (the link's text names the register,
// the value and the cause).
void writeStep(DriveLink &link, int device, const QString &what, std::uint16_t reg, std::int16_t value,
               bool retry = true)
{
    try {
        link.write(device, reg, value, retry);
    } catch (const Failure &f) {
        throw Failure(what + QStringLiteral(": ") + f.text());
    }
}

QString selectorName(std::uint16_t reg)
{
    if (reg == drivereg::kCaptureChannels)
        return QStringLiteral("capture set-up, channel count");
    if (reg == drivereg::kCaptureInterval)
        return QStringLiteral("capture set-up, interval");
    return QStringLiteral("capture set-up, CH%1 signal").arg(reg - drivereg::kCaptureChannels);
}

// Why a capture did not come back whole, as the worker and the link saw it.
QString whyIncomplete(const CCaptureWorker &worker, DriveLink &link, const CaptureRequest &r, int points)
{
    const QString drive = QStringLiteral("drive %1 on %2").arg(r.device()).arg(r.drive.port);
    const int counted = std::max(worker.samplesCounted(), 0);
    if (worker.samplesCounted() >= points) { // the read-back had begun
        const int total = r.channels * capture::blocksFor(points);
        return QStringLiteral("%1: %2 while reading the capture back (%3 of %4 blocks read)")
            .arg(drive, link.link().LinkLost() ? QStringLiteral("the port went away")
                        : worker.outcome().end == CaptureOutcome::End::LinkEnded
                            ? QStringLiteral("the connection ended")
                            : QStringLiteral("the read-back ended"))
            .arg(worker.blocksRead())
            .arg(total);
    }
    if (link.link().LinkLost())
        return QStringLiteral("%1: the port went away while waiting for the capture (%2 of %3 samples counted)")
            .arg(drive)
            .arg(counted)
            .arg(points);
    if (worker.countReadFailed())
        return QStringLiteral("%1: no answer to the reads of the sample count (register %2) within %3 s "
                              "(%4 of %5 samples counted before)")
            .arg(drive)
            .arg(drivereg::kCaptureCount)
            .arg(r.waitSeconds)
            .arg(counted)
            .arg(points);
    return QStringLiteral("%1 did not fill its capture memory within %2 s (%3 of %4 samples counted)")
        .arg(drive)
        .arg(r.waitSeconds)
        .arg(counted)
        .arg(points);
}

// Sets up, runs and reads back the capture. Every failure or signal on the
// way throws, the motor stopped (OwnedMove); a whole capture is left to the
// caller with the motor stopped, or running under --keep-running.
void runCapture(DriveLink &link, const CaptureRequest &r, OwnedMove &move, CCaptureWorker &worker, Listener &listener)
{
    const int device = r.device();
    // The same order as the trial run window: what to record, the move, the
    // arm word, then the move itself.
    for (const SelectorWrite &w :
         CCaptureWorker::SelectorWrites(std::uint16_t(r.channels), r.types, std::int16_t(r.interval)))
        writeStep(link, device, selectorName(w.reg), w.reg, w.value);
    for (const auto &[m, value] : r.move)
        writeStep(link, device, QStringLiteral("--%1").arg(QString::fromLatin1(m->option)), m->reg, value);
    // Sent once each: a repeated arm word would restart the recording, a
    // repeated run word could start a second move.
    writeStep(link, device, QStringLiteral("the arm word"), drivereg::kCaptureArm, DRIVE_CAPTURE_ARM_WORD, false);
    move.starting();
    writeStep(link, device, QStringLiteral("the run word"), DRIVE_RUN_REGISTER, DRIVE_RUN_WORD, false);
    move.checkSignals();
    worker.start();
    listener.waitFor(worker);
    // Read back to its end, perhaps with blocks the drive did not deliver
    // (saved with their samples empty).
    const CaptureOutcome::End end = worker.outcome().end;
    const bool complete = end == CaptureOutcome::End::Whole || end == CaptureOutcome::End::Gaps;
    worker.stop();
    worker.join(std::chrono::seconds(10));
    progressDone();
    move.checkSignals();
    if (!complete)
        throw Failure(whyIncomplete(worker, link, r, capture::pointsFor(r.channels)));
}

} // namespace

int captureCommand(const QStringList &args)
{
    const CaptureRequest r = parseCaptureRequest(args);
    DriveLink link(r.drive);
    refuseEndlessMove(link, r);

    CaptureSetup setup;
    setup.types = r.types;
    setup.points = capture::pointsFor(r.channels);
    setup.waitLimit = std::chrono::seconds(r.waitSeconds);
    Listener listener;
    CCaptureWorker worker(&link.link(), std::uint8_t(r.device()), setup, &listener);
    OwnedMove move(link, r.device());
    const QString notWritten = QStringLiteral("; %1 not written").arg(r.outPath);
    try {
        runCapture(link, r, move, worker, listener);
    } catch (const Interrupted &i) {
        throw Interrupted(i.text() + notWritten, i.status());
    } catch (const Failure &f) {
        move.fail(Failure(f.text() + notWritten));
    }

    // The capture is in: the motor is stopped before the file is written, and
    // a capture whose motor would not stop is still kept.
    std::optional<QString> notStopped;
    if (r.keepRunning) {
        move.keepRunning();
    } else {
        try {
            move.stop();
        } catch (const Failure &f) {
            notStopped = f.text();
        }
    }
    QString error;
    if (!wavefile::save(r.outPath, capturedecode::toWave(worker.result(), r.names, r.interval, QDateTime::currentDateTime()), &error))
        move.fail(Failure(QStringLiteral("cannot write %1: %2").arg(r.outPath, error)));
    try {
        move.checkSignals(); // the file is whole; a signal during its writing still stops the motor
    } catch (const Interrupted &i) {
        throw Interrupted(i.text() + QStringLiteral("; %1 saved").arg(r.outPath), i.status());
    }
    if (notStopped)
        throw Failure(QStringLiteral("%1 saved, but the motor could not be stopped and may still turn: %2")
                          .arg(r.outPath, *notStopped));
    if (r.keepRunning)
        warn(QStringLiteral("drive %1 left running (--keep-running): axtune-cli stop ends the move").arg(r.device()));
    if (const int lost = worker.outcome().blocksFailed) {
        warn(QStringLiteral("%1 saved with %2 block(s) the drive did not deliver; their samples are empty")
                 .arg(r.outPath)
                 .arg(lost));
        return kExitFailed;
    }
    out(QStringLiteral("%1\t%2 points\t%3").arg(r.device()).arg(setup.points).arg(r.outPath));
    return 0;
}

} // namespace cli
