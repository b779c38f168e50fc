#pragma once
// The one decode of a capture's sample words, for the trial run window's
// curves and figures and for the command line's wave file: class 1 signals
// are signed 32-bit integers, class 2 single-precision floats, and a sample
// the drive did not deliver is no number (a gap, never data).

#include "wave/WaveFile.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <vector>

struct CaptureResult;

namespace capturedecode {

// The samples of channel (0..3: CH1..CH4) as numbers, NaN where the drive
// delivered none; empty for a channel that recorded nothing, a signal of no
// known class, or words and marks that do not hold the capture's points.
std::vector<double> channel(const CaptureResult &r, int channel);

// The capture as wave file data: sample i at time i x interval
// (microseconds), the names of CH1..CH4 as given, a channel that recorded
// nothing all 0, samples the drive did not deliver empty.
wavefile::Content toWave(const CaptureResult &r, const std::array<QString, 4> &names, int interval,
                         const QDateTime &savedAt);

} // namespace capturedecode
