#pragma once
// A plot's curves to and from the wave file's plain data, the same for every
// window that plots (the wave monitor and the trial run); the windows add
// their dialogs, messages and what is particular to each.

#include "wave/WaveFile.h"

#include <QString>

class Plotix;

namespace waveplot {

// The plot's points as data lines: n = its points per screen; the time of
// point i is i times interval, a channel without storage gives 0. Only the
// rows are filled. (Channel 1's x of a written point is its index; taking
// the time from that x would give 0 to every point of a plot without
// channel 1, or not written since a clear, and reading the file back would
// pile them all onto point 0.)
void copyRows(Plotix &plot, int interval, wavefile::Content &content);

// Keeps of rows from copyRows (row i = point i) those inside the plot's
// shown time window: a zoomed plot saves only what it shows.
void keepShownRows(const Plotix &plot, wavefile::Content &content);

// Shows a checked file in the plot: clears it, ranges -5..5, the channel
// types of the file's names and storage of its point count, every data line
// at the point index of its time (lines outside the plot's points are
// dropped by the plot; each value grows the channel's range to fit), the
// names as captions, the time axis over interval x points with its caption.
// Show flags and the refresh are the caller's. A missing sample (NaN) is a
// gap in the plot.
void showFile(Plotix &plot, const wavefile::Content &content, const QString &xUnits);

// showFile in its three steps, for a reader that hands the data lines over
// one at a time and keeps none: the header (content's rows unused), each
// row, the end.
void beginFile(Plotix &plot, const wavefile::Content &header);
void addRow(Plotix &plot, const wavefile::Content &header, const wavefile::Row &row);
void endFile(Plotix &plot, const wavefile::Content &header, const QString &xUnits);

// Shows or hides a channel's curve (0..3: CH1..CH4) and redraws the plot.
void showChannel(Plotix &plot, int channel, bool show);

// interval x points as the time axis's real end, held within int.
int realEnd(int interval, int points);

} // namespace waveplot
