#pragma once
// Geometry of one refresh: margins, plot area, grid lines and every label
// with its text and position. Computed from the model and the font metrics
// alone, so it can be checked without looking at pixels.

#include "plot/PlotixState.h"

#include <QFontMetrics>
#include <QPoint>
#include <QRgb>
#include <QString>
#include <vector>

// A text placed by its top-left corner, as the drawing code writes it.
struct PlotixText {
    QString text;
    QPoint pos;
    QRgb color = 0;
};

// A grid line; like every line of the plot it stops before its end point.
struct PlotixLine {
    QPoint from, to;
};

struct PlotixLayout {
    PlotRect plot;
    int cw = 0, ch = 0; // size of "0": the character cell
    int marginLeft = 0, marginRight = 0, marginBottom = 0;
    int nx = 1, ny = 1; // minor divisions per major one
    std::vector<PlotixLine> minorLines, majorLines;
    PlotixText xUnits;
    std::vector<PlotixText> timeLabels; // left to right, 11 of them
    bool scaleDrawn[kPlotChannels] = {};
    std::vector<PlotixText> scale[kPlotChannels]; // top to bottom, 11 each
    PlotixText caption[kPlotChannels];
    int timeDecimals = 0, channelDecimals = 0;
    int lastCh2LabelWidth = 0; // carried to the next refresh
};

int XDivisions(float end, float start);
int YDivisions(float max, float min);

// "%.*f" of the drawing code; a value of more than ten whole-number digits,
// or one too small to show at these decimals, in a compact form with an
// exponent. Zero prints without a sign.
QString plotNumber(float v, int decimals);

// A label's value v, reached by steps of step: a rounding remainder near
// zero is shown as 0.
float labelValue(float v, float step);

// Lays out a refresh at the current zoom level.
PlotixLayout computePlotixLayout(const PlotixState &st, const QFontMetrics &label,
                                 const QFontMetrics &caption);
