#include "PlotixTrace.h"

#include <algorithm>
#include <cmath>

namespace {

// Offsets far outside any image stay outside; clamping keeps the float to
// int conversion defined for wild samples.
int toPixels(float v)
{
    if (!(v == v))
        return 0;
    return static_cast<int>(std::clamp(v, -1.0e6f, 1.0e6f));
}

// Which sides of the image a point lies beyond. The line drawing rounds near
// the border, so a point counts as outside only a few pixels beyond it.
int outcode(QPoint p, QSize image)
{
    constexpr int m = 4;
    return (p.x() < -m ? 1 : 0) | (p.x() >= image.width() + m ? 2 : 0) | (p.y() < -m ? 4 : 0) |
           (p.y() >= image.height() + m ? 8 : 0);
}

void pushPoint(std::vector<QPoint> &out, QPoint p)
{
    if (out.empty() || out.back() != p)
        out.push_back(p);
}

} // namespace

void mapTrace(const PlotixState &st, int ch, std::vector<QPoint> &out)
{
    out.clear();
    const tagMyPoint *pts = st.m_pPoints[ch].get();
    if (!pts)
        return;
    const int L = st.m_nZoom;
    const float x0 = st.m_fXMin[L], y0 = st.m_fYMin[ch][L];
    const float xpp = st.m_fXPerPixel, ypp = st.m_fYPerPixel[ch];
    const PlotRect &plot = st.m_rcPlot;
    out.reserve(st.m_nPoints);
    for (int i = 0; i < st.m_nPoints; ++i) {
        const int X = toPixels((pts[i].x - x0) / xpp) + plot.left;
        const int Y = plot.bottom - toPixels((pts[i].y - y0) / ypp);
        out.emplace_back(X, Y);
    }
}

void reduceTrace(const std::vector<QPoint> &in, QSize image, std::vector<QPoint> &out)
{
    out.clear();
    const std::size_t n = in.size();
    // Pass 1: per pixel column the first, the extremes in their order, the last.
    std::vector<QPoint> cols;
    cols.reserve(std::min<std::size_t>(n, 4 * std::size_t(image.width() + 2) + 64));
    for (std::size_t a = 0; a < n;) {
        std::size_t b = a, lo = a, hi = a;
        while (b + 1 < n && in[b + 1].x() == in[a].x()) {
            ++b;
            if (in[b].y() < in[lo].y())
                lo = b;
            if (in[b].y() > in[hi].y())
                hi = b;
        }
        pushPoint(cols, in[a]);
        pushPoint(cols, in[std::min(lo, hi)]);
        pushPoint(cols, in[std::max(lo, hi)]);
        pushPoint(cols, in[b]);
        a = b + 1;
    }
    // Pass 2: a stretch off the image on one common side keeps its ends.
    out.reserve(cols.size());
    for (std::size_t i = 0; i < cols.size();) {
        int common = outcode(cols[i], image);
        std::size_t j = i;
        if (common) {
            while (j + 1 < cols.size() && (common & outcode(cols[j + 1], image))) {
                common &= outcode(cols[j + 1], image);
                ++j;
            }
        }
        out.push_back(cols[i]);
        if (j > i)
            out.push_back(cols[j]);
        i = j + 1;
    }
}
