#include "cli/CaptureCommand.h"

#include "cli/CliOutput.h"
#include "cli/DriveLink.h"
#include "common/DriveCommands.h"
#include "trial/CCaptureWorker.h"
#include "trial/CapturePlan.h"
#include "wave/ChannelSignals.h"
#include "wave/WaveFile.h"

#include <QDateTime>

#include <cmath>
#include <condition_variable>
#include <mutex>

namespace cli {

namespace {

constexpr std::uint16_t kRegRun = 53; // 2: the motor makes the trial move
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
    void captureDone() override { wakeUp(); }
    void captureFailed(const QString &) override
    {
        std::lock_guard lock(m_mutex);
        ++m_failedBlocks;
        m_asking = true;
        m_wake.notify_all();
    }
    // Waits for a failed block to answer, the end of the capture, or the
    // worker's thread ending by itself (the drive never filled its memory).
    void waitFor(CCaptureWorker &worker)
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_asking) {
                m_asking = false;
                lock.unlock();
                worker.answerFailure(); // the block stays marked missing
                lock.lock();
                continue;
            }
            if (m_done || worker.finished())
                return;
            m_wake.wait_for(lock, std::chrono::milliseconds(50));
        }
    }
    int failedBlocks() const
    {
        std::lock_guard lock(m_mutex);
        return m_failedBlocks;
    }

private:
    void wakeUp()
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
        m_wake.notify_all();
    }
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false, m_asking = false;
    int m_failedBlocks = 0;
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

} // namespace

int captureCommand(const QStringList &args)
{
    QSet<QString> valued = driveValued();
    valued << QStringLiteral("ch1") << QStringLiteral("ch2") << QStringLiteral("ch3") << QStringLiteral("ch4")
           << QStringLiteral("interval") << QStringLiteral("o") << QStringLiteral("wait");
    for (const MoveRegister &m : kMove)
        valued << QString::fromLatin1(m.option);
    const Args a = parse(args, valued, {});
    if (a.words.size() != 1)
        throw UsageError(QStringLiteral("capture --ch1 NAME ... --interval US -o FILE.csv"));
    const DriveOptions o = driveOptions(a);
    if (o.devices.size() != 1 || o.devices[0] == 0)
        throw UsageError(QStringLiteral("capture records one drive: give one station number"));
    const QString outPath = a.required(QStringLiteral("o"));
    if (const auto problem = wavefile::pathProblem(outPath))
        throw UsageError(*problem);
    const int interval = integerOption(a, QStringLiteral("interval"), 100, 100, 9900);
    if (interval % 100)
        throw UsageError(QStringLiteral("--interval takes a multiple of 100 us"));
    const int waitSeconds = integerOption(a, QStringLiteral("wait"), 120, 1, 3600);

    std::array<QString, 4> names;
    std::array<std::uint16_t, 4> types{};
    int channels = 0;
    for (int ch = 0; ch < 4; ++ch) {
        names[ch] = a.value(QStringLiteral("ch%1").arg(ch + 1), kNoSignal);
        types[ch] = channelsignals::typeCode(names[ch]);
        if (types[ch] == 0 && names[ch] != kNoSignal)
            throw UsageError(QStringLiteral("--ch%1: no signal \"%2\"; the signals are %3")
                                 .arg(ch + 1)
                                 .arg(names[ch], channelsignals::templateNames().mid(1).join(u' ')));
        channels += types[ch] != 0;
    }
    if (channels == 0)
        throw UsageError(QStringLiteral("capture needs at least one of --ch1..--ch4"));

    DriveLink link(o);
    const int device = o.devices[0];
    // The same order as the trial run window: what to record, the move, the
    // arm word, then the move itself.
    CCaptureWorker::WriteSelectors(&link.link(), std::uint8_t(device), std::uint16_t(channels), types,
                                   std::int16_t(interval));
    for (const MoveRegister &m : kMove)
        if (a.values.contains(QString::fromLatin1(m.option)))
            link.write(device, m.reg,
                       std::int16_t(integerOption(a, QString::fromLatin1(m.option), 0, -32768, 32767)));
    CaptureSetup setup;
    setup.types = types;
    setup.points = capture::pointsFor(channels);
    setup.waitLimit = std::chrono::seconds(waitSeconds);
    Listener listener;
    CCaptureWorker worker(&link.link(), std::uint8_t(device), setup, &listener);
    // Sent once each: a repeated run word could start a second move.
    link.write(device, capture::kRegArm, DRIVE_CAPTURE_ARM_WORD, false);
    link.write(device, kRegRun, 2, false);
    worker.start();
    listener.waitFor(worker);
    const bool complete = worker.completed();
    worker.stop();
    worker.join(std::chrono::seconds(10));
    progressDone();
    if (!complete)
        throw Failure(QStringLiteral("drive %1 on %2 did not fill its capture memory within %3 s")
                          .arg(device)
                          .arg(o.port)
                          .arg(waitSeconds));

    QString error;
    if (!wavefile::save(outPath, toWave(worker.result(), names, interval), &error))
        throw Failure(QStringLiteral("cannot write %1: %2").arg(outPath, error));
    if (const int lost = listener.failedBlocks()) {
        warn(QStringLiteral("%1 saved with %2 block(s) the drive did not deliver; their samples are empty")
                 .arg(outPath)
                 .arg(lost));
        return kExitFailed;
    }
    out(QStringLiteral("%1\t%2 points\t%3").arg(device).arg(setup.points).arg(outPath));
    return 0;
}

} // namespace cli
