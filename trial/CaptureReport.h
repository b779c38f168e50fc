#pragma once
// What the trial run window says about a capture that did not come back
// whole: the one message of its read-back (how many blocks, which stretches
// of time are missing, the last cause), the waiting phase's time-out, and
// the progress label's final state.

#include "trial/CCaptureWorker.h"

#include <QString>

#include <chrono>
#include <vector>

namespace capturereport {

// A stretch of samples of one channel (0..3: CH1..CH4) the drive did not
// deliver.
struct Gap {
    int channel = 0;
    int first = 0; // sample index
    int count = 0;
};
// The gaps of every recorded channel, CH1 first, in time order.
std::vector<Gap> gaps(const CaptureResult &r);

// The read-back's message, under the window's text: the blocks not read of
// all blocks (or, when the connection ended, where the read-back stopped),
// the missing time ranges in microseconds (the first few, then how many
// more), and cause, the last failure in the windows' words (may be empty).
QString readBackText(const CaptureOutcome &o, const CaptureResult &r, int intervalUs,
                     const QString &cause);
// The waiting phase ran out: how many samples the drive had counted of
// points, or that its count could not be read (cause).
QString timeOutText(const CaptureOutcome &o, int points, std::chrono::milliseconds limit,
                    const QString &cause);
// The progress label once the run ended: "完成:100%" for a whole capture,
// "完成:N%(不完整)" otherwise.
QString finalState(const CaptureOutcome &o, int percent);

} // namespace capturereport
