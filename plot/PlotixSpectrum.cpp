/*
 * Turns a range of the drawn channels' samples into level spectra with their strongest peaks, and
 * paints them as a chart. computeSpectrumView() does the calculation and leaves everything in a
 * SpectrumView: sample rate, curves, legend lines and level axis. paintSpectrumView() then draws
 * that view, taking only colours and the screen rectangle from the plot's state, so the view must
 * be computed first. A sample rate of 0 marks an unknown interval; the chart then has its grid and
 * legend but no curves.
 */
#include "plot/PlotixSpectrum.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kDivisions = 10; // of the frequency axis
// Peaks listed at most this far below the channel's strongest one.
constexpr double kPeakRangeDb = 80;

QPen pen(QRgb color, Qt::PenStyle style = Qt::SolidLine)
{
    QPen p(QColor::fromRgb(color), 0, style, Qt::FlatCap, Qt::MiterJoin);
    p.setCosmetic(true);
    return p;
}

// Counted from one. paintLegend() finds a line's channel by this name at its start, so legend
// lines about a channel must begin with it.
QString channelName(int c) { return QStringLiteral("CH%1").arg(c + 1); }

// The level axis: from a round level above the highest bin down past the
// floors of the curves, in steps of 10 or 20 dB.
void fitLevelAxis(SpectrumView &v)
{
    // Start values beyond real levels: with no spectrum at all, top stays below floor and the
    // fixed axis from 0 to -100 dB is taken.
    double top = -1e300, floor = 1e300;
    for (const SpectrumCurve &c : v.curves) {
        if (c.spectrum.empty())
            continue;
        for (double db : c.spectrum.levelDb)
            top = std::max(top, db);
        floor = std::min(floor, dsp::floorDb(c.spectrum));
    }
    if (top < floor || top <= dsp::kSilentDb) {
        v.topDb = 0;
        v.bottomDb = -100;
        return;
    }
    // Room above the highest bin for its peak's mark.
    v.topDb = std::ceil(top / 10) * 10 + 10;
    // The span is a multiple of 20, its limits included, so the grid's 10 or 20 dB steps divide it
    // evenly. With a highest bin of -3.2 dB and a floor of -95 dB, topDb is 10, the span is 125
    // rounded up to 140, and bottomDb is -130.
    const double span = std::clamp(std::ceil((v.topDb - floor + 20) / 20) * 20, 40.0, 160.0);
    v.bottomDb = v.topDb - span;
}

QString levelText(double db) { return QString::number(db, 'f', 1); }

// The decimal point is there in both cases; paintGrid() relies on it when it strips trailing
// zeros.
QString frequencyText(double hz) { return QString::number(hz, 'f', hz < 100 ? 2 : 1); }

} // namespace

// Reads the unit from the parentheses that end the text, or takes the whole text when there are
// none: both "t (ms)" and "ms" give 1e-3. The match is case-sensitive, and any other unit gives
// nullopt.
std::optional<double> secondsPerUnit(const QString &xUnits)
{
    static const QRegularExpression inParens(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch m = inParens.match(xUnits);
    const QString u = (m.hasMatch() ? m.captured(1) : xUnits).trimmed();
    if (u == QLatin1String("s"))
        return 1.0;
    if (u == QLatin1String("ms"))
        return 1e-3;
    // The micro sign and the Greek letter mu look alike but are different characters, so both are
    // compared.
    if (u == QLatin1String("us") || u == QStringLiteral("µs") || u == QStringLiteral("μs"))
        return 1e-6;
    if (u == QLatin1String("ns"))
        return 1e-9;
    return std::nullopt;
}

SpectrumView computeSpectrumView(const PlotixState &st, int first, int count)
{
    SpectrumView v;
    const std::optional<double> unit = secondsPerUnit(st.m_strXUnits);
    v.inHz = unit.has_value();
    // With an unknown unit the factor is 1 and the rate counts per axis unit instead of per
    // second. A point scale of 0.5 in ms gives 0.0005 s, so a rate of 2000 Hz and an axis up to
    // 1000 Hz.
    const double interval = double(st.m_fPointScale) * unit.value_or(1.0);
    // The reciprocal is tested as well, since a tiny positive interval can overflow it to
    // infinity.
    if (interval > 0 && std::isfinite(interval) && std::isfinite(1.0 / interval))
        v.sampleRate = 1.0 / interval;
    const QString unitText = v.inHz ? QStringLiteral("Hz") : QCoreApplication::translate("Plotix", "/单位");
    if (v.sampleRate == 0)
        v.legend << QCoreApplication::translate("Plotix", "采样间隔未知");
    first = std::max(first, 0);
    // Cuts the range at the last point: of 1000 points, first 900 and count 500 leave 100. The
    // inner max keeps the upper bound from falling below 0, which std::clamp requires.
    count = std::clamp(count, 0, std::max(0, int(st.m_nPoints) - first));
    // One buffer serves all channels; each one overwrites every element before its spectrum is
    // taken.
    std::vector<double> samples(static_cast<std::size_t>(count));
    for (int c = 0; c < kPlotChannels; ++c) {
        if (!st.isDrawn(c))
            continue;
        SpectrumCurve curve;
        curve.channel = c;
        curve.color = st.m_crChannel[c];
        if (v.sampleRate > 0) {
            const tagMyPoint *p = st.m_pPoints[c].get() + first;
            // A value beyond a float is no measurement either: a gap like a
            // lost record.
            for (int i = 0; i < count; ++i)
                samples[std::size_t(i)] = std::isfinite(p[i].y) ? double(p[i].y) : std::numeric_limits<double>::quiet_NaN();
            curve.spectrum = dsp::magnitudeSpectrum(samples, v.sampleRate);
            curve.peaks = dsp::strongestPeaks(curve.spectrum, kSpectrumPeaks);
            // A tone on a bin leaves the other bins at rounding noise, whose
            // bumps stand high over a silent floor: far below the strongest
            // peak they are no peaks of the signal.
            if (!curve.peaks.empty()) {
                // With the strongest peak at -6 dB, those below -86 dB go. The strongest itself
                // stays, so this step cannot empty the list.
                const double lowest = curve.peaks.front().levelDb - kPeakRangeDb;
                std::erase_if(curve.peaks, [lowest](const dsp::Peak &pk) { return pk.levelDb < lowest; });
            }
        }
        if (curve.spectrum.empty())
            v.legend << QCoreApplication::translate("Plotix", "%1 数据不足").arg(channelName(c));
        else if (curve.peaks.empty())
            v.legend << QCoreApplication::translate("Plotix", "%1 无明显峰值").arg(channelName(c));
        for (const dsp::Peak &pk : curve.peaks)
            v.legend << QStringLiteral("%1 %2 %3 %4 dB")
                            .arg(channelName(c), frequencyText(pk.hz), unitText, levelText(pk.levelDb));
        // Moved only now, as the legend lines above still read the curve's peaks.
        v.curves.push_back(std::move(curve));
    }
    // Needs every curve in place, since all channels share one level axis.
    fitLevelAxis(v);
    return v;
}

namespace {

// Level and frequency to pixel, both held inside the plot area.
struct SpectrumAxes {
    PlotRect plot;
    // maxHz and span are divisors and must be above zero; paintSpectrumView() checks this before
    // it calls paintCurves().
    double maxHz, topDb, span;
    int x(double hz) const
    {
        return plot.left + int(std::lround((plot.width() - 1) * std::clamp(hz / maxHz, 0.0, 1.0)));
    }
    int y(double db) const
    {
        // With topDb 10, span 140 and a plot 281 rows high, -60 dB is halfway down, 140 rows below
        // the top.
        return plot.top + int(std::lround((plot.height() - 1) * std::clamp((topDb - db) / span, 0.0, 1.0)));
    }
};

// The grid with its labels: frequency below, level on the left.
void paintGrid(QPainter &p, const PlotixState &st, const SpectrumView &v, const PlotRect &plot,
               const QFontMetrics &fm)
{
    const QColor text(255, 255, 255);
    const double maxHz = v.sampleRate / 2;
    const double span = v.topDb - v.bottomDb;
    // A span of 140 gives 7 steps of 20 dB, one of 100 gives 10 steps of 10 dB. At least one step
    // keeps the divisions below defined.
    const int levelSteps = std::max(1, int(std::lround(span / (span > 100 ? 20 : 10))));
    static const QRegularExpression trailingZeros(QStringLiteral("\\.?0+$"));
    for (int k = 0; k <= kDivisions; ++k) {
        const int x = plot.left + int(std::lround(double(plot.width() - 1) * k / kDivisions));
        p.setPen(pen(k == 0 || k == kDivisions ? st.m_crFrame : st.m_crGrid, Qt::DotLine));
        p.drawLine(x, plot.top, x, plot.bottom - 1);
        if (maxHz > 0) {
            // "500.0" becomes "500" and "12.50" becomes "12.5". The zeros of a whole number
            // survive because the decimals follow them.
            const QString t = frequencyText(maxHz * k / kDivisions).remove(trailingZeros);
            p.setPen(text);
            p.drawText(x - fm.horizontalAdvance(t) / 2, plot.bottom + 4 + fm.ascent(), t);
        }
    }
    for (int k = 0; k <= levelSteps; ++k) {
        const int y = plot.top + int(std::lround(double(plot.height() - 1) * k / levelSteps));
        p.setPen(pen(k == 0 || k == levelSteps ? st.m_crFrame : st.m_crGrid, Qt::DotLine));
        p.drawLine(plot.left, y, plot.right - 1, y);
        const QString t = QString::number(v.topDb - span * k / levelSteps, 'f', 0);
        p.setPen(text);
        p.drawText(plot.left - 6 - fm.horizontalAdvance(t), y - fm.height() / 2 + fm.ascent(), t);
    }
    const PlotRect &s = st.m_rcScreen;
    // The unit texts here use the text pen left by the last level label.
    p.drawText(s.left + 4, s.top + 3 + fm.ascent(), QStringLiteral("dB"));
    const QString axis = v.inHz ? QCoreApplication::translate("Plotix", "频率(Hz)")
                                : QCoreApplication::translate("Plotix", "频率(1/单位)");
    p.drawText(plot.right - fm.horizontalAdvance(axis), plot.bottom + 4 + fm.height() + fm.ascent(), axis);
}

void paintCurves(QPainter &p, const SpectrumView &v, const PlotRect &plot)
{
    const SpectrumAxes ax{plot, v.sampleRate / 2, v.topDb, v.topDb - v.bottomDb};
    for (const SpectrumCurve &c : v.curves) {
        const std::vector<double> &lv = c.spectrum.levelDb;
        if (lv.empty())
            continue;
        // Many bins to a pixel column: the column's lowest and highest level
        // as one vertical stroke, so no narrow peak falls between pixels.
        QPolygon line;
        // Room for the largest outline: two points a column, and never more points than bins, as a
        // column needs two bins to give two points.
        line.reserve(int(std::min<std::size_t>(lv.size(), std::size_t(plot.width()) * 2) + 2));
        int col = ax.x(0), lo = ax.y(lv[0]), hi = lo;
        // Ends the current column. For a stroke from row 90 (lo) up to row 40 (hi) after a point
        // at row 80, the middle is 65, so the line enters at 90 and leaves at 40.
        auto flush = [&] {
            // The stroke is entered at the end nearer the line coming in.
            const bool fromBelow = line.isEmpty() || line.back().y() >= (lo + hi) / 2;
            line << QPoint(col, fromBelow ? lo : hi);
            if (lo != hi)
                line << QPoint(col, fromBelow ? hi : lo);
        };
        for (std::size_t b = 1; b < lv.size(); ++b) {
            const int x = ax.x(double(b) * c.spectrum.binHz), y = ax.y(lv[b]);
            if (x != col) {
                flush();
                col = x;
                lo = hi = y;
            } else {
                lo = std::max(lo, y); // pixel rows grow downwards
                hi = std::min(hi, y);
            }
        }
        // The loop flushes a column only when the next one begins, so the last is still pending.
        flush();
        p.setPen(pen(c.color));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(line);
        // A peak: a small triangle pointing down onto the curve.
        p.setBrush(QColor::fromRgb(c.color));
        for (const dsp::Peak &pk : c.peaks) {
            const int x = ax.x(pk.hz), y = ax.y(pk.levelDb);
            // The tip stops two rows above the curve's level and the base lies eight rows higher.
            const QPoint tri[] = {{x - 4, y - 10}, {x + 4, y - 10}, {x, y - 2}};
            p.drawPolygon(tri, 3);
        }
    }
}

// The legend in the plot's top right corner, each channel's lines in its
// colour.
void paintLegend(QPainter &p, const PlotixState &st, const SpectrumView &v, const PlotRect &plot,
                 const QFontMetrics &fm)
{
    if (v.legend.isEmpty())
        return;
    int w = 0;
    for (const QString &t : v.legend)
        w = std::max(w, fm.horizontalAdvance(t));
    const int th = fm.height();
    // The box ends 6 pixels inside the plot's right edge and leaves 6 pixels beside the text and 3
    // above and below it.
    const QRect box(plot.right - w - 18, plot.top + 4, w + 12, int(v.legend.size()) * th + 6);
    p.setBrush(QColor::fromRgb(st.m_crPlotBack));
    p.setPen(pen(st.m_crFrame));
    p.drawRect(box);
    int y = box.top() + 3;
    for (const QString &t : v.legend) {
        // Stays white for a line that belongs to no channel, such as the one about the unknown
        // interval. The space in the comparison keeps "CH1" from matching a name like "CH10".
        QRgb color = qRgb(255, 255, 255);
        for (const SpectrumCurve &c : v.curves)
            if (t.startsWith(channelName(c.channel) + QLatin1Char(' ')))
                color = c.color;
        p.setPen(QColor::fromRgb(color));
        p.drawText(box.left() + 6, y + fm.ascent(), t);
        y += th;
    }
}

} // namespace

void paintSpectrumView(QImage &img, const PlotixState &st, const SpectrumView &v, const QFont &font)
{
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(font);
    const QFontMetrics fm(font);
    const PlotRect &s = st.m_rcScreen;
    p.fillRect(s.toQRect(), QColor(50, 50, 50));
    p.setPen(pen(st.m_crFrame));
    // The outline of a drawn rectangle lies one pixel beyond its width and height, hence the -1 to
    // stay inside the screen rectangle.
    p.drawRect(QRect(s.left, s.top, s.width() - 1, s.height() - 1));
    const int th = fm.height();
    // Margins for the labels paintGrid() sets outside the plot: a level text on the left, "dB"
    // above, half a frequency text on the right and two text lines below. The sums are in 64 bits
    // so that extreme rectangles cannot overflow.
    const PlotRect plot = PlotRect::bounded(qint64(s.left) + fm.horizontalAdvance(QStringLiteral("-300")) + 12,
                                            qint64(s.top) + th + 6,
                                            qint64(s.right) - fm.horizontalAdvance(QStringLiteral("00000")) / 2 - 6,
                                            qint64(s.bottom) - 2 * th - 8);
    // Too small for a chart: only the background and the outer frame remain.
    if (plot.width() < 20 || plot.height() < 20)
        return;
    p.fillRect(plot.toQRect(), QColor::fromRgb(st.m_crPlotBack));
    paintGrid(p, st, v, plot, fm);
    // Set after the grid, whose labels lie outside the plot. From here on, peak marks and a wide
    // legend are cut at the plot's edge.
    p.setClipRect(plot.toQRect());
    if (v.sampleRate > 0 && v.topDb > v.bottomDb)
        paintCurves(p, v, plot);
    // Drawn last, so its filled box covers the curves beneath it.
    paintLegend(p, st, v, plot, fm);
}
