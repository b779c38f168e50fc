/*
 * Turns the outcome of a tuning run into text for the shell, either as a list of tab-separated
 * lines or as one JSON document. lines() and json() walk the same result and draw on the same word
 * functions and finite-number checks, so a verdict or a missing figure means the same in both
 * forms. What the drive holds is passed in by the caller, not worked out from the result. Nothing
 * is printed and no state is kept here; the text is handed back to the caller.
 */
#include "cli/TuneReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace cli::tunereport {

namespace {

// Fixed notation with a point as the decimal sign whatever the locale, so 12.346 with 2 decimals
// gives "12.35". NaN and infinity become "-", which keeps the column in its place.
QString number(double v, int decimals)
{
    return std::isfinite(v) ? QString::number(v, 'f', decimals) : QStringLiteral("-");
}

// JSON has no notation for NaN or infinity, so those become null. Unlike number(), this does not
// round: scripts get the value as it was computed.
QJsonValue jsonNumber(double v)
{
    return std::isfinite(v) ? QJsonValue(v) : QJsonValue(QJsonValue::Null);
}

// A peak of the speed error: none is 0 Hz.
bool hasPeak(double hz, double db) { return hz > 0 && std::isfinite(hz) && std::isfinite(db); }

// Decides whether proposed values are shown at all. A run that was cancelled, failed, lost the
// link or hit an alarm may still carry a register list, but its proposed column is then blanked by
// both output forms.
bool proposalStands(const tune::TuneResult &r) { return r.end == tune::TuneResult::End::Done; }

// An invalid set comes back as an empty object, and json() turns that into null. A valid set has
// its six keys even when the figures in it are null, so the two cases cannot be confused.
QJsonObject figures(const tune::MoveFiguresSet &f)
{
    if (!f.valid)
        return {};
    // Frequency and level count only as a pair: with 0 Hz, the level is written as null too,
    // however finite it is.
    const bool peak = hasPeak(f.peakHz, f.peakDb);
    // Settling time is scaled by 1000 to milliseconds, so 0.0125 becomes 12.5. A NaN stays NaN
    // through the product and still ends up as null.
    return {{QStringLiteral("overshoot_pct"), jsonNumber(f.overshootPct)},
            {QStringLiteral("settling2_ms"), jsonNumber(f.settling2 * 1000)},
            {QStringLiteral("peak_error"), jsonNumber(f.peakErrorCounts)},
            {QStringLiteral("peak_hz"), peak ? jsonNumber(f.peakHz) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("peak_db"), peak ? jsonNumber(f.peakDb) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("ringing"), f.ringing}};
}

} // namespace

// These words are output that scripts compare against, so changing one changes the format. The
// switch has no default label, which lets a compiler warn when a new kind is added without a word.
QString kindWord(tune::TuneRun::Kind kind)
{
    switch (kind) {
    case tune::TuneRun::Kind::Inertia: return QStringLiteral("inertia");
    case tune::TuneRun::Kind::Search: return QStringLiteral("search");
    case tune::TuneRun::Kind::Verify: return QStringLiteral("verify");
    case tune::TuneRun::Kind::Reference: return QStringLiteral("reference");
    }
    // Reached only by a value outside the named kinds; the column is still filled.
    return QStringLiteral("-");
}

// One word per verdict, used by the run lines and the JSON runs alike. A new verdict needs a case
// here, or it prints as "-".
QString verdictWord(tune::Verdict verdict)
{
    switch (verdict) {
    case tune::Verdict::Sound: return QStringLiteral("sound");
    case tune::Verdict::Overshoot: return QStringLiteral("overshoot");
    case tune::Verdict::Ringing: return QStringLiteral("ringing");
    case tune::Verdict::Resonance: return QStringLiteral("resonance");
    case tune::Verdict::NoFigures: return QStringLiteral("no-figures");
    }
    return QStringLiteral("-");
}

// The word for how the run ended, as the last line and the JSON "end" member carry it.
QString endWord(tune::TuneResult::End end)
{
    switch (end) {
    case tune::TuneResult::End::Done: return QStringLiteral("done");
    case tune::TuneResult::End::Cancelled: return QStringLiteral("cancelled");
    case tune::TuneResult::End::Failed: return QStringLiteral("failed");
    case tune::TuneResult::End::LinkLost: return QStringLiteral("link-lost");
    case tune::TuneResult::End::Alarm: return QStringLiteral("alarm");
    }
    return QStringLiteral("-");
}

// Says what is in the drive now, which is a separate matter from how the run ended; the end line
// therefore shows both words.
QString drivesWord(DriveHolds holds)
{
    switch (holds) {
    case DriveHolds::Applied: return QStringLiteral("applied");
    case DriveHolds::Original: return QStringLiteral("original");
    case DriveHolds::NotRestored: return QStringLiteral("not-restored");
    }
    return QStringLiteral("-");
}

// Builds twelve columns for each run, whatever it measured. A missing figure holds its place with
// "-", so a script can pick columns by position.
QString runLine(const tune::TuneRun &r)
{
    const bool peak = hasPeak(r.peakHz, r.peakDb);
    // Overshoot 4.5 and settling 0.012 print as "4.50" and "12.00", while the peak error is
    // rounded to a whole number.
    return QStringList{QStringLiteral("run"),
                       QString::number(r.index),
                       kindWord(r.kind),
                       QString::number(r.speedGainHz),
                       QString::number(r.integralTime),
                       QString::number(r.positionGain),
                       number(r.overshootPct, 2),
                       number(r.settling2 * 1000, 2),
                       number(r.peakErrorCounts, 0),
                       peak ? number(r.peakHz, 1) : QStringLiteral("-"),
                       peak ? number(r.peakDb, 1) : QStringLiteral("-"),
                       verdictWord(r.verdict)}
        .join(u'\t');
}

// The order is fixed: runs, inertia, notches, registers, end. A group without findings simply adds
// no line, but the end line is added in every case, so a reader can tell complete output from
// output cut short.
QStringList lines(const tune::TuneResult &r, DriveHolds holds)
{
    QStringList out;
    for (const tune::TuneRun &run : r.runs)
        out << runLine(run);
    if (r.inertiaFound)
        out << QStringLiteral("inertia\t%1\t%2").arg(number(r.inertia.loadRatio, 3), number(r.inertia.residualPct, 2));
    for (const tune::NotchFound &n : r.notches)
        out << QStringLiteral("notch\t%1\t%2\t%3\t%4\t%5\t%6")
                   .arg(n.number)
                   .arg(n.frequencyHz)
                   .arg(n.width)
                   .arg(n.depth)
                   .arg(number(n.peakHz, 1), number(n.peakDb, 1));
    // Worked out once, as it holds for the whole register list.
    const bool stands = proposalStands(r);
    // The original value is listed even when the proposal does not stand. A register going from 40
    // to 55 ends in "55" after a finished run and in "-" after a cancelled one.
    for (const tune::ProposedRegister &reg : r.registers)
        out << QStringLiteral("register\t%1\t%2\t%3\t%4")
                   .arg(reg.address)
                   .arg(reg.name)
                   .arg(reg.original)
                   .arg(stands ? QString::number(reg.proposed) : QStringLiteral("-"));
    out << QStringLiteral("end\t%1\t%2").arg(endWord(r.end), drivesWord(holds));
    return out;
}

// Carries more than the lines do: the partial flag, the text, the motor state, the registers not
// restored and the two sets of figures appear only here. QJsonObject keeps its keys sorted, so the
// order of insertion does not show in the output; the arrays do keep theirs.
QByteArray json(const tune::TuneResult &r, DriveHolds holds)
{
    QJsonArray runs;
    for (const tune::TuneRun &run : r.runs) {
        const bool peak = hasPeak(run.peakHz, run.peakDb);
        runs.append(QJsonObject{{QStringLiteral("index"), run.index},
                                {QStringLiteral("kind"), kindWord(run.kind)},
                                {QStringLiteral("speed_gain_hz"), run.speedGainHz},
                                {QStringLiteral("integral_time"), run.integralTime},
                                {QStringLiteral("position_gain"), run.positionGain},
                                {QStringLiteral("overshoot_pct"), jsonNumber(run.overshootPct)},
                                {QStringLiteral("settling2_ms"), jsonNumber(run.settling2 * 1000)},
                                {QStringLiteral("peak_error"), jsonNumber(run.peakErrorCounts)},
                                {QStringLiteral("peak_hz"), peak ? jsonNumber(run.peakHz) : QJsonValue(QJsonValue::Null)},
                                {QStringLiteral("peak_db"), peak ? jsonNumber(run.peakDb) : QJsonValue(QJsonValue::Null)},
                                {QStringLiteral("verdict"), verdictWord(run.verdict)}});
    }
    // With no notch found this stays an empty array, not null, so a script can loop over it
    // without a test.
    QJsonArray notches;
    for (const tune::NotchFound &n : r.notches)
        notches.append(QJsonObject{{QStringLiteral("number"), n.number},
                                   {QStringLiteral("frequency_hz"), n.frequencyHz},
                                   {QStringLiteral("width"), n.width},
                                   {QStringLiteral("depth"), n.depth},
                                   {QStringLiteral("peak_hz"), jsonNumber(n.peakHz)},
                                   {QStringLiteral("peak_db"), jsonNumber(n.peakDb)}});
    const bool stands = proposalStands(r);
    QJsonArray registers;
    for (const tune::ProposedRegister &reg : r.registers)
        registers.append(QJsonObject{{QStringLiteral("address"), reg.address},
                                     {QStringLiteral("name"), reg.name},
                                     {QStringLiteral("original"), reg.original},
                                     {QStringLiteral("proposed"),
                                      stands ? QJsonValue(reg.proposed) : QJsonValue(QJsonValue::Null)}});
    // The 16-bit values go in as plain JSON numbers, and an empty list means none was reported.
    QJsonArray notRestored;
    for (std::uint16_t a : r.notRestored)
        notRestored.append(a);
    QJsonObject o{{QStringLiteral("end"), endWord(r.end)},
                  {QStringLiteral("partial"), r.partial},
                  {QStringLiteral("text"), r.text},
                  {QStringLiteral("drive"), drivesWord(holds)},
                  {QStringLiteral("motor_stopped"), r.motorStopped},
                  {QStringLiteral("not_restored"), notRestored},
                  {QStringLiteral("runs"), runs},
                  {QStringLiteral("notches"), notches},
                  {QStringLiteral("registers"), registers}};
    // The key is present either way, with null for an inertia that was not found, so scripts test
    // the value and not whether the key exists.
    o.insert(QStringLiteral("inertia"),
             r.inertiaFound ? QJsonValue(QJsonObject{{QStringLiteral("ratio"), jsonNumber(r.inertia.loadRatio)},
                                                     {QStringLiteral("residual_pct"), jsonNumber(r.inertia.residualPct)}})
                            : QJsonValue(QJsonValue::Null));
    // figures() returns an empty object for a set that is not valid, and the isEmpty() tests below
    // write null in its place.
    const QJsonObject verified = figures(r.verified), reference = figures(r.reference);
    o.insert(QStringLiteral("verified"), verified.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(verified));
    o.insert(QStringLiteral("reference"), reference.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(reference));
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

} // namespace cli::tunereport
