#include "plot/PlotixLayout.h"

#include <QRect>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

int truncInt(float v) { return truncClamped(v, 1.0e9f); }

int textWidth(const QFontMetrics &fm, const QString &s) { return fm.horizontalAdvance(s); }

// The captions of channels 1 and 2 stand at this row of the display.
constexpr int kCaptionTop = 3;
constexpr int kTopCaptionChannels[] = {0, 1};

} // namespace

QString plotNumber(float v, int decimals)
{
    // Whole-number digits beyond ten (more than any 32-bit sample has) would
    // only widen the margins, and a value too small for the decimals would
    // read 0 like its neighbours on a fine scale: both print with three
    // digits and an exponent instead, e.g. "1.2e+38", "2.5e-06".
    if (std::fabs(v) >= 1.0e10f)
        return QString::asprintf("%.3g", double(v));
    if (v == 0.0f)
        v = 0.0f; // no "-0"
    const QString fixed = QString::asprintf("%.*f", decimals, double(v));
    const bool readsZero = std::none_of(fixed.begin(), fixed.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    return v != 0.0f && readsZero ? QString::asprintf("%.3g", double(v)) : fixed;
}

float labelValue(float v, float step)
{
    // Ten single-precision steps from one end seldom meet zero exactly; what
    // is left is rounding, and on a vast range it would print as a number.
    return std::fabs(v) < std::fabs(step) * 1.0e-3f ? 0.0f : v;
}

int XDivisions(float end, float start)
{
    const int d = truncInt((end - start) * 0.1f);
    if (d <= 2)
        return 1;
    for (int c = 7; c >= 2; --c)
        if (d % c == 0)
            return c;
    return 2;
}

int YDivisions(float max, float min)
{
    const int d = std::abs(truncInt((max - min) * 0.1f));
    if (d >= 50)
        return 2;
    if (d <= 2)
        return 1;
    for (int c = 7; c >= 3; --c)
        if (d % c == 0)
            return c == 7 ? 2 : c;
    return 2;
}

PlotixLayout computePlotixLayout(const PlotixState &st, const QFontMetrics &label,
                                 const QFontMetrics &caption)
{
    PlotixLayout lay;
    const int L = st.m_nZoom;
    lay.timeDecimals = L;
    lay.channelDecimals = std::min(L, 2);
    lay.lastCh2LabelWidth = st.m_nLastCh2LabelWidth;

    // Character cell and the widest range text of each channel; every
    // channel reserves its margin, drawn or not.
    const int th = label.height();
    lay.cw = textWidth(label, QStringLiteral("0"));
    lay.ch = th;
    int w[kPlotChannels];
    for (int c = 0; c < kPlotChannels; ++c)
        w[c] = std::max(textWidth(label, plotNumber(st.m_fYMax[c][L], lay.channelDecimals)),
                        textWidth(label, plotNumber(st.m_fYMin[c][L], lay.channelDecimals)));
    lay.marginLeft = 3 * lay.cw + w[3] + w[0];
    lay.marginRight = 5 * lay.cw + w[2] + w[1];
    // Window-end text, the units caption and one more line: all one font.
    lay.marginBottom = th + th + lay.ch;

    const PlotRect &scr = st.m_rcScreen;
    PlotRect p{scr.left + lay.marginLeft, scr.top, scr.right - lay.marginRight,
               scr.bottom - lay.marginBottom};
    // Whole multiples of 50 pixels less 10, so the ten rows fall on pixels.
    p.top += p.height() % 50 + 10;
    // The captions of channels 1 and 2 stand at the top of the display, over
    // the columns of the top scale labels: the plot gives up rows 50 at a
    // time (its height stays 50n - 10) until those labels start below them.
    const bool topCaption = std::any_of(std::begin(kTopCaptionChannels), std::end(kTopCaptionChannels), [&](int c) {
        return st.m_bDisplay[c] && st.m_nChannelType[c] && !st.m_strCaption[c].isEmpty();
    });
    if (topCaption)
        while (p.top - th / 2 < kCaptionTop + caption.height() + 1 && p.height() > 50)
            p.top += 50;
    lay.plot = p;
    if (p.isEmpty())
        return lay; // too small for the margins: nothing is placed in it

    const int W = p.width(), H = p.height();
    const int sx = W / 10, sy = H / 10;
    lay.nx = XDivisions(st.m_fRealEnd[L], st.m_fRealStart[L]);
    lay.ny = YDivisions(st.m_fYMax[0][L], st.m_fYMin[0][L]);
    const float fx = float(sx) / lay.nx, fy = float(sy) / lay.ny;
    // Grid lines run from the pixel inside the frame up to the frame.
    for (int i = 1; i <= 10 * lay.nx - 1; ++i) {
        const int X = truncInt(p.left + i * fx);
        lay.minorLines.push_back({{X, p.top + 1}, {X, p.bottom}});
    }
    for (int i = 1; i <= 10 * lay.ny - 1; ++i) {
        const int Y = truncInt(p.top + i * fy);
        lay.minorLines.push_back({{p.left + 1, Y}, {p.right, Y}});
    }
    for (int k = 1; k <= 9; ++k) {
        lay.majorLines.push_back({{p.left + k * sx, p.top + 1}, {p.left + k * sx, p.bottom}});
        lay.majorLines.push_back({{p.left + 1, p.top + k * sy}, {p.right, p.top + k * sy}});
    }

    // Time axis: units centred under the plot, eleven whole-number labels
    // under the major verticals, the last centred on the right edge.
    const QRgb green = qRgb(0, 255, 0);
    lay.xUnits = {st.m_strXUnits,
                  {p.left + W / 2 - textWidth(label, st.m_strXUnits) / 2, p.bottom + 3 * (lay.ch / 2)},
                  green};
    const float realEnd = st.m_fRealEnd[L], realStart = st.m_fRealStart[L];
    lay.timeLabels.resize(11);
    const QString endText = plotNumber(realEnd, 0);
    lay.timeLabels[10] = {endText, {p.right - textWidth(label, endText) / 2, p.bottom + lay.ch / 2}, green};
    const float step = (realEnd - realStart) * 0.1f;
    const float px = W * 0.1f;
    float v = realEnd;
    for (int k = 9; k >= 0; --k) {
        v -= step;
        const QString t = plotNumber(labelValue(v, step), 0);
        const int X = truncInt(p.left + k * px - (5.0f / 7.0f) * textWidth(label, t));
        lay.timeLabels[k] = {t, {X, p.bottom + lay.ch / 2}, green};
    }

    // Channel scales: 1 and 4 in the left margin, 2 and 3 in the right.
    for (int c = 0; c < kPlotChannels; ++c) {
        if (!(st.m_bDisplay[c] && st.m_nChannelType[c]))
            continue;
        lay.scaleDrawn[c] = true;
        const QRgb color = st.m_crChannel[c];
        const float max = st.m_fYMax[c][L], min = st.m_fYMin[c][L];
        const int ch3Column = p.right + lay.lastCh2LabelWidth + 8 + 10;
        auto column = [&](int width) {
            switch (c) {
            case 0: return p.left - width - 5;
            case 1: return p.right + 8;
            case 2: return ch3Column;
            default: return scr.left + 5;
            }
        };
        const float ystep = std::fabs(max - min) * 0.1f;
        auto place = [&](float value, int y) {
            const QString t = plotNumber(labelValue(value, ystep), lay.channelDecimals);
            const int tw = textWidth(label, t);
            lay.scale[c].push_back({t, {column(tw), y}, color});
            if (c == 1)
                lay.lastCh2LabelWidth = tw;
        };
        place(max, p.top - th / 2);
        const float py = H * 0.1f;
        float y = max;
        for (int j = 1; j <= 10; ++j) {
            y -= ystep;
            place(y, truncInt(p.top + j * py - th / 2));
        }
        const QString &cap = st.m_strCaption[c];
        const int capw = textWidth(caption, cap);
        QPoint at;
        switch (c) {
        case 0: at = {p.left - capw / 2, kCaptionTop}; break;
        // From the plot's right edge, moved left as far as a long caption
        // needs to stay whole inside the widget.
        case 1: at = {std::min(p.right, scr.right - capw - 5), kCaptionTop}; break;
        case 2: at = {scr.right - capw - 5, p.bottom + 20}; break;
        default: at = {scr.left + 5, p.bottom + 20}; break;
        }
        if (c >= 2 && !cap.isEmpty()) {
            // The captions of channels 3 and 4 stand in the corners under the
            // plot; where a narrow margin brings a time label into a corner,
            // the caption moves down below the time labels.
            const QRect box(at, QSize(capw, caption.height()));
            for (const PlotixText &t : lay.timeLabels) {
                const QRect labelBox(t.pos, QSize(textWidth(label, t.text), th));
                if (box.intersects(labelBox))
                    at.setY(std::max(at.y(), labelBox.bottom() + 1));
            }
        }
        lay.caption[c] = {cap, at, color};
    }
    return lay;
}
