#include "cli/CaptureCommand.h"

#include "cli/CliOutput.h"
#include "cli/DriveLink.h"
#include "cli/OwnedMove.h"
#include "cli/SignalWatch.h"
#include "common/DriveCommands.h"
#include "trial/CCaptureWorker.h"
#include "trial/CapturePlan.h"
#include "tuning/TrialMove.h"
#include "wave/ChannelSignals.h"
#include "wave/WaveFile.h"

#include <QDateTime>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace cli {

namespace {

constexpr std::uint16_t kRegRevolutions = 97, kRegPulses = 98; // the length of the trial move
const QString kNoSignal = QStringLiteral("<==不选==>");

// The motion registers of the trial move, by option.
struct MoveRegister
{
    const char *option;
    std::uint16_t reg;
};
constexpr MoveRegister kMove[] = {
    {"revs", 97}, {"pulses", 98}, {"speed", 99}, {"acceleration", 109}, {"accel-time", 29}, {"decel-time", 30},
};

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

// The capture as wave file data: time in microseconds, class 1 channels as
// integers, class 2 as floats, samples the drive did not deliver empty.
wavefile::Content toWave(const CaptureResult &r, const std::array<QString, 4> &names, int interval)
{
    wavefile::Content c;
    c.savedAt = QDateTime::currentDateTime();
    c.interval = interval;
    c.screenPoints = r.points;
    c.names = names;
    c.rows.resize(std::size_t(r.points));
    for (int i = 0; i < r.points; ++i) {
        wavefile::Row &row = c.rows[std::size_t(i)];
        row.time = std::int64_t(i) * interval;
        for (int ch = 0; ch < 4; ++ch) {
            if (r.types[ch] == 0) {
                row.value[ch] = 0.0f;
                continue;
            }
            const std::uint32_t w = r.words[ch][std::size_t(i)];
            row.value[ch] = r.missing[ch][std::size_t(i)]
                                ? std::nanf("")
                                : (channelsignals::sampledAsInteger(r.types[ch]) ? capture::asInteger(w)
                                                                                 : capture::asFloat(w));
        }
    }
    return c;
}

// What the command line asks for.
struct Request
{
    DriveOptions drive;
    QString outPath;
    int interval = 100;
    int waitSeconds = 120;
    std::array<QString, 4> names;
    std::array<std::uint16_t, 4> types{};
    int channels = 0;
    std::vector<std::pair<const MoveRegister *, std::int16_t>> move; // the motion registers given
    bool keepRunning = false;

    int device() const { return drive.devices[0]; }
    std::optional<std::int16_t> moveValue(std::uint16_t reg) const
    {
        for (const auto &[m, value] : move)
            if (m->reg == reg)
                return value;
        return std::nullopt;
    }
};

Request parseRequest(const QStringList &args)
{
    QSet<QString> valued = driveValued();
    valued << QStringLiteral("ch1") << QStringLiteral("ch2") << QStringLiteral("ch3") << QStringLiteral("ch4")
           << QStringLiteral("interval") << QStringLiteral("o") << QStringLiteral("wait");
    for (const MoveRegister &m : kMove)
        valued << QString::fromLatin1(m.option);
    const Args a = parse(args, valued, {QStringLiteral("keep-running")});
    if (a.words.size() != 1)
        throw UsageError(QStringLiteral("capture --ch1 NAME ... --interval US -o FILE.csv"));
    Request r;
    r.drive = driveOptions(a);
    if (r.drive.devices.size() != 1 || r.drive.devices[0] == 0)
        throw UsageError(QStringLiteral("capture records one drive: give one station number"));
    r.outPath = a.required(QStringLiteral("o"));
    if (const auto problem = wavefile::pathProblem(r.outPath))
        throw UsageError(*problem);
    r.interval = integerOption(a, QStringLiteral("interval"), 100, 100, 9900);
    if (r.interval % 100)
        throw UsageError(QStringLiteral("--interval takes a multiple of 100 us"));
    r.waitSeconds = integerOption(a, QStringLiteral("wait"), 120, 1, 3600);
    r.keepRunning = a.has(QStringLiteral("keep-running"));

    for (int ch = 0; ch < 4; ++ch) {
        r.names[ch] = a.value(QStringLiteral("ch%1").arg(ch + 1), kNoSignal);
        r.types[ch] = channelsignals::typeCode(r.names[ch]);
        if (r.types[ch] == 0 && r.names[ch] != kNoSignal)
            throw UsageError(QStringLiteral("--ch%1: no signal \"%2\"; the signals are %3")
                                 .arg(ch + 1)
                                 .arg(r.names[ch], channelsignals::templateNames().mid(1).join(u' ')));
        r.channels += r.types[ch] != 0;
    }
    if (r.channels == 0)
        throw UsageError(QStringLiteral("capture needs at least one of --ch1..--ch4"));
    for (const MoveRegister &m : kMove)
        if (a.values.contains(QString::fromLatin1(m.option)))
            r.move.emplace_back(&m, std::int16_t(integerOption(a, QString::fromLatin1(m.option), 0, -32768, 32767)));
    return r;
}

// A trial move of 0 revolutions and 0 pulses runs at speed until it is
// stopped, as the trial run window takes it: a capture of it ends with the
// motor stopped only because the command stops it, so it is asked for by
// name. The registers not given are the drive's.
void refuseEndlessMove(DriveLink &link, const Request &r)
{
    if (r.keepRunning)
        return;
    const auto revs = r.moveValue(kRegRevolutions);
    const auto pulses = r.moveValue(kRegPulses);
    const std::int16_t driveRevs = revs ? *revs : link.read(r.device(), kRegRevolutions);
    const std::int16_t drivePulses = pulses ? *pulses : link.read(r.device(), kRegPulses);
    if (double(driveRevs) * tuning::kPulsesPerRev + drivePulses != 0)
        return;
    const QString given = revs && pulses ? QStringLiteral("--revs %1 --pulses %2").arg(*revs).arg(*pulses)
                                         : QStringLiteral("the drive's move (registers %1/%2 hold %3/%4)")
                                               .arg(kRegRevolutions)
                                               .arg(kRegPulses)
                                               .arg(driveRevs)
                                               .arg(drivePulses);
    throw UsageError(QStringLiteral("%1 runs until it is stopped: give --revs/--pulses of a move that ends, "
                                    "or --keep-running to leave it running after the capture")
                         .arg(given));
}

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
    if (reg == capture::kRegChannels)
        return QStringLiteral("capture set-up, channel count");
    if (reg == capture::kRegInterval)
        return QStringLiteral("capture set-up, interval");
    return QStringLiteral("capture set-up, CH%1 signal").arg(reg - capture::kRegChannels);
}

// Why a capture did not come back whole, as the worker and the link saw it.
QString whyIncomplete(const CCaptureWorker &worker, DriveLink &link, const Request &r, int points)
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
            .arg(capture::kRegCount)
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
void runCapture(DriveLink &link, const Request &r, OwnedMove &move, CCaptureWorker &worker, Listener &listener)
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
    writeStep(link, device, QStringLiteral("the arm word"), capture::kRegArm, DRIVE_CAPTURE_ARM_WORD, false);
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
    const Request r = parseRequest(args);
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
    if (!wavefile::save(r.outPath, toWave(worker.result(), r.names, r.interval), &error))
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
