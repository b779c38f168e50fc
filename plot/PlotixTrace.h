#pragma once
// Samples to pixels: the mapping of one channel into the plot area and the
// per-column thinning that draws the same pixels with far fewer points.

#include "PlotixState.h"

#include <QPoint>
#include <QSize>
#include <vector>

// Pixel positions of every record of channel ch at the current zoom level,
// through the per-pixel scales of the last refresh. Points are not clipped.
void mapTrace(const PlotixState &st, int ch, std::vector<QPoint> &out);

// Rows top..bottom of pixel column x, lit by the trace.
struct TraceRun {
    int x, top, bottom;
};

// Thins a polyline for an image of the given size: the thinned polyline
// (out) plus the runs filled directly light the same pixels as all points.
// Within one pixel column the samples join by vertical segments; those
// between the column's first segment and its last point are replaced by at
// most two that leave the line drawing in the same state for the next
// column, and the rows they lit become runs. A stretch of points lying off
// the image on one side keeps only its two ends, as the segments between
// them touch no pixel.
void reduceTrace(const std::vector<QPoint> &in, QSize image, std::vector<QPoint> &out,
                 std::vector<TraceRun> &runs);
