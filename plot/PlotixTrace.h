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

// Keeps of a polyline only the points that decide its pixels on an image of
// the given size. Within one pixel column the samples join by vertical runs,
// so the first, lowest, highest and last point of the column give the same
// pixels as all of them; a stretch of points lying off the image on one side
// keeps only its two ends, as the segments between them touch no pixel.
void reduceTrace(const std::vector<QPoint> &in, QSize image, std::vector<QPoint> &out);
