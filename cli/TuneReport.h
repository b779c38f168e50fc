#pragma once
// What axtune-cli tune prints: each run, the findings and the proposed set
// as tab-separated lines, or the whole of it as one JSON object. A figure a
// run did not give is "-" in a line and null in JSON, never a number.
//
// Lines, each led by its kind:
//   run      INDEX KIND GAIN_HZ INTEGRAL POSITION_GAIN OVERSHOOT_PCT
//            SETTLING2_MS PEAK_ERROR PEAK_HZ PEAK_DB VERDICT
//   inertia  RATIO RESIDUAL_PCT
//   notch    NUMBER HZ WIDTH DEPTH PEAK_HZ PEAK_DB
//   register ADDRESS NAME ORIGINAL PROPOSED
//   end      END DRIVE
// KIND: inertia, search, verify, reference; VERDICT: sound, overshoot,
// ringing, resonance, no-figures; END: done, cancelled, failed, link-lost,
// alarm; DRIVE: what the drive holds now: applied, original, or
// not-restored.

#include "trial/TuneAssistant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace cli::tunereport {

// What the drive holds once the command is done with it.
enum class DriveHolds { Applied, Original, NotRestored };

QString kindWord(tune::TuneRun::Kind kind);
QString verdictWord(tune::Verdict verdict);
QString endWord(tune::TuneResult::End end);
QString drivesWord(DriveHolds holds);

QString runLine(const tune::TuneRun &run);
// Every line: the runs, then the findings, the registers and the end.
QStringList lines(const tune::TuneResult &result, DriveHolds holds);
// The same as one JSON object (UTF-8, ending in a newline).
QByteArray json(const tune::TuneResult &result, DriveHolds holds);

} // namespace cli::tunereport
