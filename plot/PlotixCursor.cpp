#include "plot/PlotixCursor.h"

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

// A figure as the box shows it; one that cannot be given as a dash.
QString figure(float v) { return std::isnan(v) ? QStringLiteral("--") : QString::number(double(v), 'g', 5); }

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

static void paintFigures(QPainter &p, const PlotRect &plot, const QStringList &lines,
                         const std::vector<QRgb> &colors, const QFontMetrics &fm, const QFont &font);

void paintCursors(QImage &img, const PlotixState &st, const CursorState &cur, const QFont &font)
{
    if (img.isNull() || (!cur.shown[0] && !cur.shown[1]))
        return;
    const PlotRect &plot = st.m_rcPlot;
    if (plot.isEmpty())
        return;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The figures, one line per drawn channel, on a dark ground so they stay
    // readable over the traces.
    const QFontMetrics fm(font);
    QStringList lines;
    std::vector<QRgb> colors;
    for (int c = 0; c < kPlotChannels; ++c) {
        if (!st.isDrawn(c))
            continue;
        const PlotixFigures f = cursorFigures(st.m_pPoints[c].get(), st.m_nPoints, cur.x[0], cur.x[1],
                                              st.m_fPointScale);
        QString line = QStringLiteral("CH%1").arg(c + 1);
        if (cur.shown[0])
            line += QStringLiteral(" A %1").arg(figure(f.valueA));
        if (cur.shown[1])
            line += QStringLiteral(" B %1").arg(figure(f.valueB));
        QString range;
        if (cur.shown[0] && cur.shown[1]) {
            line += QStringLiteral(" \u0394t %1 \u0394 %2").arg(figure(f.dt), figure(f.dValue));
            if (f.count > 0)
                range = QStringLiteral(" min %1 max %2 mean %3 RMS %4")
                            .arg(figure(f.min), figure(f.max), figure(f.mean), figure(f.rms));
        }
        // The range figures go on a line of their own where one line would
        // not fit the plot area.
        if (fm.horizontalAdvance(line + range) + 16 > plot.width() && !range.isEmpty()) {
            lines << line << QStringLiteral("   ") + range;
            colors.push_back(st.m_crChannel[c]);
        } else {
            lines << line + range;
        }
        colors.push_back(st.m_crChannel[c]);
    }
    if (!lines.isEmpty())
        paintFigures(p, plot, lines, colors, fm, font);
    // The lines go over the figures: the cursor stays visible all the way up.
    p.setClipping(false);
    for (int k = 0; k < 2; ++k) {
        if (!cur.shown[k])
            continue;
        if (const std::optional<int> x = cursorColumn(st, cur.x[k]))
            p.fillRect(QRect(*x, plot.top, 1, plot.height()), QColor::fromRgb(kCursorColor[k]));
    }
}

static void paintFigures(QPainter &p, const PlotRect &plot, const QStringList &lines,
                         const std::vector<QRgb> &colors, const QFontMetrics &fm, const QFont &font)
{
    int w = 0;
    for (const QString &l : lines)
        w = std::max(w, fm.horizontalAdvance(l));
    const int h = fm.height();
    const QRect box(plot.left + 4, plot.top + 4, w + 8, h * int(lines.size()) + 4);
    p.setClipRect(plot.toQRect());
    // Seven tenths black: readable text, the traces and grid beneath still seen.
    p.fillRect(box, QColor(0, 0, 0, 178));
    p.setFont(font);
    for (int i = 0; i < lines.size(); ++i) {
        p.setPen(QColor::fromRgb(colors[size_t(i)]));
        p.drawText(box.left() + 4, box.top() + 2 + i * h + fm.ascent(), lines[i]);
    }
}
