#pragma once
// Drawing of the layers: the grid layer (background, frames, grid, labels),
// the trace layer, the composed frame and the zoom rectangle overlay.

#include "plot/PlotixLayout.h"
#include "plot/PlotixState.h"
#include "plot/PlotixTrace.h"

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

// Layers are capped: at most 8192 pixels a side and 16 M pixels (64 MiB at
// 32 bits), so the five of a plot stay below 320 MiB whatever rectangle the
// owner hands over. A larger display rectangle gets the layer's size from
// its top-left corner; nothing is drawn beyond it.
constexpr int kLayerSideLimit = 8192;
constexpr qint64 kLayerPixelLimit = qint64(16) * 1024 * 1024;
QSize plotLayerSize(const PlotRect &screen);

// A new layer of the display rectangle's size (capped), black like a fresh
// bitmap.
QImage newPlotLayer(const PlotRect &screen);

// Laid-out label texts kept between refreshes: the labels mostly repeat.
struct TextCache {
    QHash<QString, QStaticText> label, caption;
};

// Everything the grid layer's pixels and the layout depend on. Two refreshes
// with equal keys lay out and draw the same grid layer, so the second one may
// keep the pixels of the first. Floats are kept as bit patterns: equal bits
// print equal texts, whatever the value.
struct GridKey {
    PlotRect screen;
    int zoom = 0;
    int lastCh2LabelWidth = 0;
    std::uint32_t yMin[kPlotChannels] = {}, yMax[kPlotChannels] = {};
    std::uint32_t realStart = 0, realEnd = 0;
    bool scale[kPlotChannels] = {}; // shown and carrying a signal
    QRgb channel[kPlotChannels] = {};
    QRgb plotBack = 0, grid = 0, frame = 0;
    QString caption[kPlotChannels];
    QString xUnits;
    QFont label, captionFont;
    bool operator==(const GridKey &) const = default;
};

GridKey gridKeyOf(const PlotixState &st, const QFont &label, const QFont &caption);

void paintGridLayer(QImage &img, const PlotixState &st, const PlotixLayout &lay,
                    const QFont &label, const QFont &caption, TextCache &cache);

// Scratch point arrays reused by every refresh.
struct TraceScratch {
    std::vector<QPoint> mapped;
};

// Fills the plot area with the trace ground and draws each drawn channel as
// one polyline of all its samples. direct writes the lines straight into a
// 32-bit layer's memory (PlotixRaster.h); otherwise the painter draws them,
// with the same pixels. A reference run, when given, is drawn first in
// faded colours, under the live traces, for the channels drawn now.
void paintTraceLayer(QImage &img, const PlotixState &st, TraceScratch &scratch, bool direct = true,
                     const PlotixReference *ref = nullptr);

// The frame the window shows: the grid layer with the plot-area part of the
// trace layer ORed onto it.
void composeFrame(QImage &compose, const QImage &grid, const QImage &trace, const PlotRect &plot);

// The rubber band: a white-framed black rectangle on the trace ground, to be
// ORed over the last composed frame.
void paintDragRect(QImage &overlay, const PlotRect &screen, QPoint a, QPoint b);
