/*
 * Maps sample records to pixel positions and splits a run of records at its NaN values. The
 * channel functions hand a channel's storage to the pointer functions, so records held elsewhere
 * get the same treatment. Both read the state without changing it.
 */
#include "plot/PlotixTrace.h"

#include <algorithm>
#include <cmath>

namespace {

// Offsets far outside any image stay outside; clamping keeps the float to
// int conversion defined for wild samples.
int toPixels(float v) { return truncClamped(v, 1.0e6f); }

} // namespace

void mapTrace(const PlotixState &st, int ch, std::vector<QPoint> &out, int from, int to)
{
    mapPoints(st, ch, st.m_pPoints[ch].get(), st.m_nPoints, out, from, to);
}

// Two fifths of each component, rounded down: (255, 128, 0) becomes (102, 51, 0).
QRgb referenceColor(QRgb c) { return qRgb(qRed(c) * 2 / 5, qGreen(c) * 2 / 5, qBlue(c) * 2 / 5); }

void mapPoints(const PlotixState &st, int ch, const tagMyPoint *pts, int n, std::vector<QPoint> &out, int from,
               int to)
{
    out.clear();
    if (!pts)
        return;
    if (to < 0 || to > n)
        to = n;
    const int L = st.m_nZoom;
    const float x0 = st.m_fXMin[L], y0 = st.m_fYMin[ch][L];
    const float xpp = st.m_fXPerPixel, ypp = st.m_fYPerPixel[ch];
    const int left = st.m_rcPlot.left, bottom = st.m_rcPlot.bottom;
    from = std::max(0, from);
    out.resize(std::size_t(std::max(0, to - from)));
    QPoint *o = out.data();
    const tagMyPoint *in = pts + from;
    // Pixel rows grow downward, hence the subtraction. A NaN value would land on bottom like a
    // real sample, so gaps must be cut out with nextStretch.
    for (int i = 0, k = to - from; i < k; ++i)
        o[i] = QPoint(toPixels((in[i].x - x0) / xpp) + left, bottom - toPixels((in[i].y - y0) / ypp));
}

bool nextTraceStretch(const PlotixState &st, int ch, int from, int *first, int *end)
{
    const tagMyPoint *pts = st.m_pPoints[ch].get();
    return nextStretch(pts, pts ? int(st.m_nPoints) : 0, from, first, end);
}

// Passing *end back as from walks all stretches: NaN, 1, 2, NaN gives [1, 3), then false.
bool nextStretch(const tagMyPoint *pts, int n, int from, int *first, int *end)
{
    int a = std::max(0, from);
    while (a < n && std::isnan(pts[a].y))
        ++a;
    int b = a;
    while (b < n && !std::isnan(pts[b].y))
        ++b;
    *first = a;
    *end = b;
    return a < b;
}
