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
    out.reserve(std::min<std::size_t>(n, 4 * std::size_t(std::max(image.width(), 0) + 2) + 64));
    // Pass 1: per pixel column the first, the extremes in their order, the last.
    for (std::size_t a = 0; a < n;) {
        const int x = in[a].x();
        std::size_t b = a, lo = a, hi = a;
        int loY = in[a].y(), hiY = loY;
        while (b + 1 < n && in[b + 1].x() == x) {
            ++b;
            const int y = in[b].y();
            if (y < loY) {
                loY = y;
                lo = b;
            }
            if (y > hiY) {
                hiY = y;
                hi = b;
            }
        }
        pushPoint(out, in[a]);
        pushPoint(out, in[std::min(lo, hi)]);
        pushPoint(out, in[std::max(lo, hi)]);
        pushPoint(out, in[b]);
        a = b + 1;
    }
    // Pass 2, in place: a stretch off the image on one common side keeps its
    // ends. A stretch never writes more points than it reads, so the writes
    // stay behind the reads.
    std::size_t w = 0;
    const std::size_t m = out.size();
    for (std::size_t i = 0; i < m;) {
        int common = outcode(out[i], image);
        std::size_t j = i;
        if (common) {
            while (j + 1 < m) {
                const int next = common & outcode(out[j + 1], image);
                if (!next)
                    break;
                common = next;
                ++j;
            }
        }
        const QPoint first = out[i], last = out[j];
        out[w++] = first;
        if (j > i)
            out[w++] = last;
        i = j + 1;
    }
    out.resize(w);
}
