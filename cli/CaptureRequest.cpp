/*
 * Turns the capture command line into a CaptureRequest and refuses what cannot be recorded by
 * throwing UsageError. parseCaptureRequest works from the arguments alone, before a link exists;
 * refuseEndlessMove then needs the open link, since it may have to read the move from the drive.
 * captureCommand calls both before it writes any register, so a refused request leaves the drive's
 * settings as they were.
 */
#include "cli/CaptureRequest.h"

#include "common/DriveRegisters.h"
#include "common/TrialMove.h"
#include "wave/ChannelSignals.h"
#include "wave/WaveFile.h"

#include <iterator>

namespace cli {

namespace {

// Default for a channel option not given, and the one name that parseCaptureRequest lets through
// with type code 0.
const QString kNoSignal = QStringLiteral("<==不选==>");

// CaptureRequest::move keeps pointers into this table, so it has to outlive every request. Its
// order is also the order in which the motion registers are written.
constexpr MoveRegister kMove[] = {
    {"revs", drivereg::kRevolutions},   {"pulses", drivereg::kPulses},        {"speed", drivereg::kSpeed},
    {"acceleration", drivereg::kAcceleration}, {"accel-time", drivereg::kAccelTime}, {"decel-time", drivereg::kDecelTime},
};

// Beside channelsignals::templateNames() from its second entry on, one for one.
const char *const kEnglish[] = {
    "motor-position", "position-command", "following-error", "speed-command", "current-a",        "current-b",
    "current-c",      "torque-command",   "actual-torque",   "absolute-position", "actual-speed",
};
// Catches an entry added to or removed from one list only. The order is not checked: swapping two
// names here would record a different signal than the one asked for.
static_assert(std::size(kEnglish) == channelsignals::kSignalEntries - 1);

} // namespace

QStringList englishSignalNames()
{
    QStringList names;
    for (const char *n : kEnglish)
        names << QString::fromLatin1(n);
    return names;
}

QString signalName(const QString &given)
{
    // The position links the two lists: "following-error" is at index 2 and gives the third name
    // after the template list's first entry. A name not found has index -1 and is returned
    // unchanged.
    const qsizetype i = englishSignalNames().indexOf(given);
    const QStringList chinese = channelsignals::templateNames().mid(1);
    return i >= 0 && i < chinese.size() ? chinese[i] : given;
}

CaptureRequest parseCaptureRequest(const QStringList &args)
{
    QSet<QString> valued = driveValued();
    valued << QStringLiteral("ch1") << QStringLiteral("ch2") << QStringLiteral("ch3") << QStringLiteral("ch4")
           << QStringLiteral("interval") << QStringLiteral("o") << QStringLiteral("wait");
    for (const MoveRegister &m : kMove)
        valued << QString::fromLatin1(m.option);
    const Args a = parse(args, valued, {QStringLiteral("keep-running")});
    if (a.words.size() != 1)
        throw UsageError(QStringLiteral("capture --ch1 NAME ... --interval US -o FILE.csv"));
    CaptureRequest r;
    r.drive = driveOptions(a);
    // device() takes devices[0], which relies on exactly one entry being there.
    if (r.drive.devices.size() != 1 || r.drive.devices[0] == 0)
        throw UsageError(QStringLiteral("capture records one drive: give one station number"));
    r.outPath = a.required(QStringLiteral("o"));
    // Checked before the motor moves, so a path with a known problem does not cost a trial run.
    if (const auto problem = wavefile::pathProblem(r.outPath))
        throw UsageError(*problem);
    r.interval = integerOption(a, QStringLiteral("interval"), 100, 100, 9900);
    // 300 passes, 250 leaves a remainder of 50 and is refused.
    if (r.interval % 100)
        throw UsageError(QStringLiteral("--interval takes a multiple of 100 us"));
    r.waitSeconds = integerOption(a, QStringLiteral("wait"), 120, 1, 3600);
    r.keepRunning = a.has(QStringLiteral("keep-running"));

    for (int ch = 0; ch < 4; ++ch) {
        r.names[ch] = signalName(a.value(QStringLiteral("ch%1").arg(ch + 1), kNoSignal));
        r.types[ch] = channelsignals::typeCode(r.names[ch]);
        // An unknown name comes back from signalName as typed and gets type code 0, which ends
        // here.
        if (r.types[ch] == 0 && r.names[ch] != kNoSignal)
            throw UsageError(QStringLiteral("--ch%1: no signal \"%2\"; the signals are %3")
                                 .arg(ch + 1)
                                 .arg(r.names[ch], (channelsignals::templateNames().mid(1) + englishSignalNames())
                                                       .join(u' ')));
        // Adds one for each channel in use; gaps are allowed, so --ch1 with --ch3 gives 2.
        r.channels += r.types[ch] != 0;
    }
    if (r.channels == 0)
        throw UsageError(QStringLiteral("capture needs at least one of --ch1..--ch4"));
    // Only options present are stored; the other registers keep what the drive holds. The range is
    // that of 16 signed bits, so the cast loses nothing.
    for (const MoveRegister &m : kMove)
        if (a.values.contains(QString::fromLatin1(m.option)))
            r.move.emplace_back(&m, std::int16_t(integerOption(a, QString::fromLatin1(m.option), 0, -32768, 32767)));
    return r;
}

void refuseEndlessMove(DriveLink &link, const CaptureRequest &r)
{
    if (r.keepRunning)
        return;
    // An option given as 0 is a value here, unlike one not given, which is empty and makes the
    // drive's register count.
    const auto revs = r.moveValue(drivereg::kRevolutions);
    const auto pulses = r.moveValue(drivereg::kPulses);
    const std::int16_t driveRevs = revs ? *revs : link.read(r.device(), drivereg::kRevolutions);
    const std::int16_t drivePulses = pulses ? *pulses : link.read(r.device(), drivereg::kPulses);
    // The sum decides, not each value: revolutions and pulses of opposite sign that cancel out are
    // refused as well.
    if (double(driveRevs) * tuning::kPulsesPerRev + drivePulses != 0)
        return;
    const QString given = revs && pulses ? QStringLiteral("--revs %1 --pulses %2").arg(*revs).arg(*pulses)
                                         : QStringLiteral("the drive's move (registers %1/%2 hold %3/%4)")
                                               .arg(drivereg::kRevolutions)
                                               .arg(drivereg::kPulses)
                                               .arg(driveRevs)
                                               .arg(drivePulses);
    throw UsageError(QStringLiteral("%1 runs until it is stopped: give --revs/--pulses of a move that ends, "
                                    "or --keep-running to leave it running after the capture")
                         .arg(given));
}

} // namespace cli
