/*
 * Runs the tuning assistant on one drive from the request to the exit status, and answers for the
 * motor and the registers on the way out. Travel, ranges and motor data are gathered first; then a
 * SignalWatch is set up and the assistant works through an event loop, its signals filling result
 * and written, which waitFor polls. Afterwards the command retries a stop that did not land,
 * applies the proposal if asked, and prints the report. Then it throws for a signal, an early end,
 * a failed apply or a motor that may still turn.
 */
#include "cli/TuneCommand.h"

#include "cli/CliOutput.h"
#include "cli/DriveLink.h"
#include "cli/DriveModels.h"
#include "cli/OwnedMove.h"
#include "cli/SignalWatch.h"
#include "cli/TuneReport.h"
#include "cli/TuneRequest.h"
#include "common/DriveRegisters.h"
#include "params/MotorData.h"
#include "trial/TuneDrive.h"
#include "trial/TuneAssistant.h"

#include <QEventLoop>
#include <QTimer>

#include <optional>

namespace cli {

namespace {

using tunereport::DriveHolds;

// The run's settings: the limits asked for, the drive's own trial move as
// the travel of every run, its motor as the drive database knows it, and
// the database's range of each register the assistant may write.
tune::TuneOptions tuneOptions(const TuneRequest &r, const QString &model, DriveLink &link)
{
    tune::TuneOptions o;
    const int device = r.device();
    o.device = std::uint8_t(device);
    o.overshootLimitPct = r.overshootPct;
    o.ringingLimitDb = r.ringingDb;
    // Percent to fraction: 25 becomes 0.25.
    o.margin = r.marginPct / 100;
    o.secondAlarm = drivereg::hasSecondAlarm(model);
    const motordata::RangesRead ranges = motordata::readRanges(model, tune::touchedRegisters());
    if (!ranges.error.isEmpty())
        throw Failure(QStringLiteral("drive database, the ranges of model %1: %2").arg(model, ranges.error));
    for (const auto &[reg, range] : ranges.ranges)
        o.ranges[reg] = {range.first, range.second};

    // One read brings revolutions, pulses and speed. Two revolutions and 500 pulses, for example,
    // give a travel of 2 * kPulsesPerRev + 500.
    const std::vector<std::int16_t> move = link.read(device, drivereg::kRevolutions, 3); // 97..99
    o.travel.travelPulses = double(move[0]) * tuning::kPulsesPerRev + move[1];
    o.travel.speedRpm = move[2];
    o.travel.accelMs = link.read(device, drivereg::kAccelTime);
    o.travel.decelMs = link.read(device, drivereg::kDecelTime);
    if (o.travel.travelPulses == 0)
        throw Failure(QStringLiteral("drive %1 on %2: its trial move has no end (registers %3/%4 hold 0/0); "
                                     "tune moves at most the travel the drive is set to: give it one "
                                     "(the trial window's 运行参数, or params write)")
                          .arg(device)
                          .arg(r.drive.port)
                          .arg(drivereg::kRevolutions)
                          .arg(drivereg::kPulses));

    // The motor code held by the drive picks the rated torque and rotor inertia. A code the
    // database cannot resolve ends the command here, before the assistant exists.
    const std::int16_t code = link.read(device, drivereg::kMotorCode);
    const motordata::MotorRead motor = motordata::readMotor(code);
    if (!motor.motor)
        throw Failure(QStringLiteral("drive %1 on %2 reports motor %3 (P0-01), which the drive database "
                                     "cannot give: %4")
                          .arg(device)
                          .arg(r.drive.port)
                          .arg(code)
                          .arg(motor.error));
    o.motor.ratedTorque = motor.motor->ratedTorque;
    o.motor.rotorInertia = motor.motor->rotorInertia;
    return o;
}

// Runs the event loop until done() holds, cancelling the run at the first
// signal; the signal's number, 0 for none.
int waitFor(tune::TuneAssistant &assistant, QEventLoop &loop, const std::function<bool()> &done)
{
    int caught = 0;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        // Cancels once, at the first signal. The loop still runs on until done() holds, because
        // the assistant needs it to stop the motor and write the values back.
        if (!caught && SignalWatch::caught()) {
            caught = SignalWatch::caught();
            assistant.cancel();
        }
        if (done())
            loop.quit();
    });
    watch.start();
    // An outcome that arrived before this call needs no loop.
    if (!done())
        loop.exec();
    // A signal that came after the last tick cancelled nothing, but the caller must still hear of
    // it.
    return caught ? caught : SignalWatch::caught();
}

QString registerList(const std::vector<std::uint16_t> &regs)
{
    QStringList l;
    for (std::uint16_t a : regs)
        l << QString::number(a);
    return l.join(QStringLiteral(", "));
}

} // namespace

int tuneCommand(const QStringList &args)
{
    const TuneRequest r = parseTuneRequest(args);
    const QString model = requiredModel(parse(args.mid(1), tuneValued(), tuneFlags()));
    DriveLink link(r.drive);
    // Done ahead of the watch: no run has been started yet, so a signal here may end the program
    // in its default way.
    const tune::TuneOptions options = tuneOptions(r, model, link);

    // From here a motor may turn: the signals wait until the assistant has
    // stopped it and written the originals back.
    SignalWatch watch;
    tune::TuneAssistant assistant(&link.link());
    QEventLoop loop;
    // This and written stay empty until the assistant's signal arrives; has_value() is what the
    // waits below look for.
    std::optional<tune::TuneResult> result;
    std::optional<tune::WriteOutcome> written;
    QObject::connect(&assistant, &tune::TuneAssistant::phase, &loop,
                     [](const QString &text) { progress(QStringLiteral("tune: ") + text); });
    QObject::connect(&assistant, &tune::TuneAssistant::finished, &loop,
                     [&](const tune::TuneResult &res) { result = res; });
    QObject::connect(&assistant, &tune::TuneAssistant::written, &loop,
                     [&](const tune::WriteOutcome &w) { written = w; });
    if (!assistant.start(options))
        throw Failure(QStringLiteral("drive %1 on %2: the tuning assistant did not start").arg(r.device()).arg(r.drive.port));
    int caught = waitFor(assistant, loop, [&] { return result.has_value(); });
    progressDone();

    // The assistant's own stop could not land: the command tries the stop
    // word itself before it leaves (the motor is this program's to end).
    // Not to a drive that is not the one tuned: it never got a run word.
    QString motorText;
    if (!result->motorStopped && !result->otherDrive) {
        try {
            stopMotor(link, r.device());
            // From here on the apply condition and the exit status count the motor as stopped,
            // whoever stopped it.
            result->motorStopped = true;
        } catch (const Failure &f) {
            motorText = QStringLiteral("the motor could not be stopped and may still turn: ") + f.text();
        }
    }

    DriveHolds holds = result->notRestored.empty() ? DriveHolds::Original : DriveHolds::NotRestored;
    QString applyText;
    // The proposal goes out only after a completed run that no signal interrupted, with the motor
    // stopped. Otherwise holds keeps the state found above.
    if (!caught && r.apply && result->end == tune::TuneResult::End::Done && result->motorStopped) {
        if (!assistant.apply())
            throw Failure(QStringLiteral("drive %1: the proposal could not be written").arg(r.device()));
        caught = waitFor(assistant, loop, [&] { return written.has_value(); });
        // A signal during the write takes back even a complete one. applyText is then empty, and
        // the interruption is what gets reported below.
        if (written->ok && !caught) {
            holds = DriveHolds::Applied;
        } else {
            // Half a proposal is no tuning: the drive gets its originals back.
            applyText = written->ok ? QString() : written->text + QStringLiteral(" (registers ") +
                                                      registerList(written->failed) + u')';
            // Without the reset the next wait would see the outcome of the apply and return at
            // once, before the originals are back.
            written.reset();
            if (assistant.restoreOriginals())
                waitFor(assistant, loop, [&] { return written.has_value(); });
            // If the restore did not start, written is still empty, and that counts as not
            // restored.
            holds = written && written->ok ? DriveHolds::Original : DriveHolds::NotRestored;
            if (written && !written->ok)
                result->notRestored = written->failed;
        }
    }

    // Printed ahead of the throws below, so an interrupted or failed run gives its report too.
    if (r.json)
        outBytes(tunereport::json(*result, holds));
    else
        for (const QString &line : tunereport::lines(*result, holds))
            out(line);
    std::fflush(stdout);

    // The second wording is also picked for Applied, but the throws that use this text cannot be
    // reached in that state.
    QString drive = holds == DriveHolds::NotRestored
                        ? QStringLiteral("registers %1 not written back").arg(registerList(result->notRestored))
                        : QStringLiteral("original values written back");
    if (!motorText.isEmpty())
        drive = motorText + QStringLiteral("; ") + drive;
    // Tested first: a signal cancels the run, which the check for an early end could otherwise
    // tell as an ordinary failure.
    if (caught) {
        // With the motor stopped and no register left unrestored, SIGINT (2) exits with 130; if
        // either condition fails, the status is kExitFailed.
        const bool whole = result->motorStopped && holds != DriveHolds::NotRestored;
        throw Interrupted(QStringLiteral("interrupted (%1): %2%3")
                              .arg(QString::fromLatin1(signalName(caught)),
                                   result->motorStopped ? QStringLiteral("motor stopped, ") : QString(), drive),
                          whole ? 128 + caught : kExitFailed);
    }
    if (result->end != tune::TuneResult::End::Done)
        throw Failure(QStringLiteral("drive %1: tuning ended early (%2): %3; %4")
                          .arg(r.device())
                          .arg(tunereport::endWord(result->end), result->text, drive));
    if (!applyText.isEmpty())
        throw Failure(QStringLiteral("drive %1: %2; %3").arg(r.device()).arg(applyText, drive));
    // Even a run that reached its end fails the command when the motor may still turn.
    if (!motorText.isEmpty())
        throw Failure(QStringLiteral("drive %1: %2").arg(r.device()).arg(motorText));
    return kExitOk;
}

} // namespace cli
