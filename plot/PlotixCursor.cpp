#include "plot/PlotixCursor.h"

#include "plot/PlotixLayout.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

constexpr float kNoFigure = std::numeric_limits<float>::quiet_NaN();

// A record's value as a sample, or NaN where it is none: lost (NaN) or
// infinite, which no drive sends.
float sample(float y) { return std::isfinite(y) ? y : kNoFigure; }

// A figure worked out in double; NaN (no figure) where it is beyond a float.
float figureOf(double v) { return std::fabs(v) <= double(FLT_MAX) ? float(v) : kNoFigure; }

// Value at position x, between the records on either side; held at the ends.
// A neighbour that is no sample leaves the other one's value.
float valueAt(const tagMyPoint *pts, int n, float x)
{
    if (!(x > 0))
        return sample(pts[0].y);
    if (x >= float(n - 1))
        return sample(pts[n - 1].y);
    const int i = int(std::floor(x));
    const double f = double(x) - i;
    const float a = sample(pts[i].y), b = sample(pts[i + 1].y);
    if (std::isnan(a) || f == 1.0)
        return b;
    if (std::isnan(b) || f == 0.0)
        return a;
    // In double: b - a may be beyond a float where both ends are not. The
    // value stays between its neighbours, rounding or not.
    return float(std::clamp(a + (double(b) - a) * f, double(std::min(a, b)), double(std::max(a, b))));
}

// A figure as the box shows it, in the format of the channel's scale labels
// (or the time format for a time); one that cannot be given as a dash.
QString figure(float v, int decimals) { return std::isnan(v) ? QStringLiteral("--") : plotNumber(v, decimals); }

// The box's text: light on its dark ground whatever the channel's colour,
// which a swatch before each channel's line shows instead.
constexpr int kSwatch = 8;                            // side of the channel's colour square
constexpr int kBoxIndent = 4 + kSwatch + 4;           // from the box's left to its text

} // namespace

PlotixFigures cursorFigures(const tagMyPoint *pts, int n, float xa, float xb, float pointScale)
{
    PlotixFigures f;
    if (pts == nullptr || n <= 0)
        return f;
    f.valid = true;
    f.valueA = valueAt(pts, n, xa);
    f.valueB = valueAt(pts, n, xb);
    f.dt = figureOf((double(xb) - xa) * pointScale);
    f.dValue = figureOf(double(f.valueB) - f.valueA);
    const float lo = std::min(xa, xb), hi = std::max(xa, xb);
    // Whole records from the lower cursor to the higher one, held to the storage.
    const double first = std::max(0.0, std::ceil(double(lo)));
    const double last = std::min(double(n - 1), std::floor(double(hi)));
    double sum = 0, sumSq = 0;
    float mn = 0, mx = 0;
    int count = 0;
    for (double di = first; di <= last; di += 1.0) {
        const float y = pts[int(di)].y;
        if (!std::isfinite(y))
            continue;
        if (count == 0 || y < mn)
            mn = y;
        if (count == 0 || y > mx)
            mx = y;
        sum += y;
        sumSq += double(y) * y;
        ++count;
    }
    f.count = count;
    if (count > 0) {
        f.min = mn;
        f.max = mx;
        // Rounding must not put the mean outside the samples or above the RMS.
        f.mean = std::clamp(float(sum / count), mn, mx);
        f.rms = std::max(float(std::sqrt(sumSq / count)), std::fabs(f.mean));
    }
    return f;
}

std::optional<int> cursorColumn(const PlotixState &st, float x)
{
    const PlotRect &plot = st.m_rcPlot;
    const float per = st.m_fXPerPixel;
    if (plot.isEmpty() || !(per > 0) || !std::isfinite(per))
        return std::nullopt;
    const double px = std::trunc((double(x) - st.m_fXMin[st.m_nZoom]) / per) + plot.left;
    if (!(px >= plot.left && px < plot.right))
        return std::nullopt;
    return int(px);
}

std::vector<CursorBoxLine> cursorBoxLines(const PlotixState &st, const CursorState &cur, const QFontMetrics &fm)
{
    std::vector<CursorBoxLine> lines;
    if (!cur.shown[0] && !cur.shown[1])
        return lines;
    const int L = st.m_nZoom;
    const int dec = std::min(L, 2), timeDec = L; // the scale and time formats of this level
    for (int c = 0; c < kPlotChannels; ++c) {
        if (!st.isDrawn(c))
            continue;
        const PlotixFigures f = cursorFigures(st.m_pPoints[c].get(), st.m_nPoints, cur.x[0], cur.x[1],
                                              st.m_fPointScale);
        QString line = QStringLiteral("CH%1").arg(c + 1);
        if (cur.shown[0])
            line += QStringLiteral(" A %1").arg(figure(f.valueA, dec));
        if (cur.shown[1])
            line += QStringLiteral(" B %1").arg(figure(f.valueB, dec));
        QString range;
        if (cur.shown[0] && cur.shown[1]) {
            line += QStringLiteral(" \u0394t %1 \u0394 %2").arg(figure(f.dt, timeDec), figure(f.dValue, dec));
            if (f.count > 0)
                range = QStringLiteral(" min %1 max %2 mean %3 RMS %4")
                            .arg(figure(f.min, dec), figure(f.max, dec), figure(f.mean, dec), figure(f.rms, dec));
        }
        const QRgb swatch = st.m_crChannel[c] | 0xFF000000u;
        // The range figures go on a line of their own where one line would
        // not fit the plot area.
        if (!range.isEmpty() && fm.horizontalAdvance(line + range) + kBoxIndent + 8 > st.m_rcPlot.width()) {
            lines.push_back({line, swatch});
            lines.push_back({QStringLiteral("   ") + range, 0});
        } else {
            lines.push_back({line + range, swatch});
        }
    }
    return lines;
}

static void paintFigures(QPainter &p, const PlotRect &plot, const std::vector<CursorBoxLine> &lines,
                         const QFontMetrics &fm, const QFont &font);

void paintCursors(QImage &img, const PlotixState &st, const CursorState &cur, const QFont &font)
{
    if (img.isNull() || (!cur.shown[0] && !cur.shown[1]))
        return;
    const PlotRect &plot = st.m_rcPlot;
    if (plot.isEmpty())
        return;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QFontMetrics fm(font);
    const std::vector<CursorBoxLine> lines = cursorBoxLines(st, cur, fm);
    if (!lines.empty())
        paintFigures(p, plot, lines, fm, font);
    // The lines go over the figures: the cursor stays visible all the way up.
    p.setClipping(false);
    for (int k = 0; k < 2; ++k) {
        if (!cur.shown[k])
            continue;
        if (const std::optional<int> x = cursorColumn(st, cur.x[k]))
            p.fillRect(QRect(*x, plot.top, 1, plot.height()), QColor::fromRgb(kCursorColor[k]));
    }
}

static void paintFigures(QPainter &p, const PlotRect &plot, const std::vector<CursorBoxLine> &lines,
                         const QFontMetrics &fm, const QFont &font)
{
    int w = 0;
    for (const CursorBoxLine &l : lines)
        w = std::max(w, fm.horizontalAdvance(l.text));
    const int h = fm.height();
    const QRect box(plot.left + 4, plot.top + 4, kBoxIndent + w + 4, h * int(lines.size()) + 4);
    p.setClipRect(plot.toQRect());
    // Seven tenths of a dark grey: light text stands out, the traces and
    // grid beneath are still seen through it.
    p.fillRect(box, kBoxGround);
    p.setFont(font);
    p.setPen(QColor::fromRgb(kFigureText));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int top = box.top() + 2 + int(i) * h;
        if (lines[i].swatch != 0)
            p.fillRect(QRect(box.left() + 4, top + (h - kSwatch) / 2, kSwatch, kSwatch),
                       QColor::fromRgb(lines[i].swatch));
        p.drawText(box.left() + kBoxIndent, top + fm.ascent(), lines[i].text);
    }
}
