#pragma once
// The two measuring cursors: the figures of a channel between them and their
// drawing over the composed frame. The figures come from the channel's
// records, so they do not depend on the zoom or the pixels.

#include "plot/Plotix.h"
#include "plot/PlotixState.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <vector>
#include <QImage>

// Colours of the cursor lines, A and B.
constexpr QRgb kCursorColor[2] = {qRgb(0, 255, 255), qRgb(255, 0, 255)};

// Figures of records 0..n-1 (record i at index i) for cursors at xa and xb,
// in points; pointScale turns points into real units for dt. The values at
// the cursors are interpolated between the two neighbouring records and held
// at the ends; min, max, mean and RMS cover the records from the lower cursor
// to the higher one, both included. Records that are no finite number (lost
// samples, infinities) are skipped. A figure with no sample to give it, or
// beyond the range of a float, is NaN.
PlotixFigures cursorFigures(const tagMyPoint *pts, int n, float xa, float xb, float pointScale);

// Where the cursors stand and which are shown.
struct CursorState {
    float x[2] = {0, 0}; // in points
    bool shown[2] = {false, false};
    bool placed[2] = {false, false};
};

// Pixel column of position x (points) at the current level, or nothing when
// it lies outside the plot area.
std::optional<int> cursorColumn(const PlotixState &st, float x);

// The figure box: light text on a see-through dark ground, so it reads on
// any channel colour and the traces stay visible beneath it.
constexpr QRgb kFigureText = qRgb(235, 235, 235);
inline const QColor kBoxGround{20, 20, 20, 178};

// One line of the figure box: its text and the colour of the channel's
// swatch before it (0 for a line that continues the one above).
struct CursorBoxLine {
    QString text;
    QRgb swatch = 0;
};

// The box's lines: one per drawn channel (its range figures on a line of
// their own where the plot is too narrow), each number in the format of the
// channel's scale labels at this zoom level, Δt in the time format. Empty
// while no cursor is shown.
std::vector<CursorBoxLine> cursorBoxLines(const PlotixState &st, const CursorState &cur, const QFontMetrics &fm);

// Draws the shown cursors as vertical lines across the plot area and, when
// either is shown, the figure box at the top left of the plot area.
void paintCursors(QImage &img, const PlotixState &st, const CursorState &cur, const QFont &font);
