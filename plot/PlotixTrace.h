#pragma once
// Samples to pixels: the mapping of one channel into the plot area, the
// stretches of a trace between lost samples, and a kept reference run.

#include "plot/PlotixState.h"

#include <QPoint>
#include <QSize>
#include <vector>

// Pixel positions of the records from..to-1 (to < 0: all) of channel ch at
// the current zoom level, through the per-pixel scales of the last refresh.
// Points are not clipped.
void mapTrace(const PlotixState &st, int ch, std::vector<QPoint> &out, int from = 0, int to = -1);
// The same for records pts[0..n) drawn on channel ch's scale.
void mapPoints(const PlotixState &st, int ch, const tagMyPoint *pts, int n, std::vector<QPoint> &out,
               int from = 0, int to = -1);
// The same stretches for records pts[0..n).
bool nextStretch(const tagMyPoint *pts, int n, int from, int *first, int *end);

// A reference run: the records of each channel as they were when the run was
// kept; an empty channel has no reference trace.
struct PlotixReference {
    std::vector<tagMyPoint> pts[kPlotChannels];
    bool empty() const
    {
        for (const auto &v : pts)
            if (!v.empty())
                return false;
        return true;
    }
};
// Colour of channel colour c's reference trace: the same hue, faded.
QRgb referenceColor(QRgb c);

// The next stretch of channel ch's records, from `from` on, whose values are
// numbers: [*first, *end). A value that is no number (a sample that never
// arrived) is a gap in the trace. False when none is left.
bool nextTraceStretch(const PlotixState &st, int ch, int from, int *first, int *end);
