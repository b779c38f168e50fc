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

namespace {

// The one-pixel line drawing walks a vertical segment row by row. Going down
// it lights its first row and not its last; going up, the other way round.
// Between segments it keeps the last lit pixel and the direction: a segment
// that turns back is lengthened by half a pixel at the turn, one that would
// light the last pixel again starts a row later (and lights one row even
// when that leaves it empty), and one that leaves a gap of more than a pixel
// after a change of direction starts a row earlier. Within one column, once
// its first segment has set them, these rules depend on nothing else.
enum class Dir : unsigned char { Down, Up };

struct ColumnState {
    int lastY = 0; // row of the last pixel, in this column
    Dir dir = Dir::Down;
    bool operator==(const ColumnState &) const = default;
};

template <class Lit> void verticalStep(ColumnState &s, int y1, int y2, Lit &&lit)
{
    const bool up = y1 > y2;
    const Dir dir = up ? Dir::Up : Dir::Down;
    const bool turn = s.dir != dir;
    int y = up ? y2 : y1;
    int ys = (up ? y1 : y2) + (turn && up ? 1 : 0);
    if (turn && !up && s.lastY == y + 1)
        ++y;
    if (y == ys)
        return; // nothing drawn; the state stays
    const int firstY = up ? ys - 1 : y;
    const int lastY = up ? y : ys - 1;
    if (firstY == s.lastY) {
        if (up)
            --ys;
        else
            ++y;
    } else if (turn && std::abs(s.lastY - firstY) > 1) {
        if (up)
            ++ys;
        else
            --y;
    }
    s.dir = dir;
    do
        lit(y);
    while (++y < ys);
    s.lastY = lastY;
}

} // namespace

void reduceTrace(const std::vector<QPoint> &in, QSize image, std::vector<QPoint> &out,
                 std::vector<TraceRun> &runs)
{
    out.clear();
    runs.clear();
    const std::size_t n = in.size();
    const int W = image.width(), H = image.height();
    out.reserve(std::min<std::size_t>(n, 4 * std::size_t(std::max(W, 0) + 2) + 64));
    // Rows lit in the column at hand (1), and what a replacement lights (2).
    thread_local std::vector<unsigned char> rows;
    rows.assign(std::size_t(std::max(H, 0)), 0);
    thread_local std::vector<int> ys;

    // Pass 1, per pixel column. The column's points join by vertical
    // segments; the first of them stays as it is (it starts from whatever
    // the segment from the previous column left), and so does the last
    // point. What lies between is replaced by one or two segments that leave
    // the same last pixel and direction for the segment to the next column,
    // and light no row the original ones do not; the rows of the original
    // ones are filled directly (runs). A column reaching the image's edge
    // keeps all its points.
    for (std::size_t a = 0; a < n;) {
        const int x = in[a].x();
        std::size_t b = a;
        ys.clear();
        ys.push_back(in[a].y());
        bool inside = x >= 0 && x < W && in[a].y() >= 1 && in[a].y() < H - 1;
        while (b + 1 < n && in[b + 1].x() == x) {
            ++b;
            const int y = in[b].y();
            inside = inside && y >= 1 && y < H - 1;
            if (y != ys.back()) // a repeated point draws nothing
                ys.push_back(y);
        }
        // The segment from the previous column: it must not be cut by the
        // image's edge, or the state it leaves is not the one worked out here.
        const bool joined = a == 0 || (in[a - 1].x() >= 0 && in[a - 1].x() < W && in[a - 1].y() >= 0 &&
                                       in[a - 1].y() < H);
        a = b + 1;
        const std::size_t m = ys.size();
        // The first segment draws in any case: a row down after a steep
        // segment up could only be left empty if that one ended a row lower,
        // which a segment ending on this point does not. So its end state is
        // its own.
        const bool known = m >= 4 && inside && joined;
        bool replaced = false;
        if (known) {
            const ColumnState start{ys[1] < ys[0] ? ys[1] : ys[1] - 1, ys[1] < ys[0] ? Dir::Up : Dir::Down};
            ColumnState end = start;
            int lo = H, hi = -1;
            auto mark = [&](int y) {
                rows[std::size_t(y)] |= 1;
                lo = std::min(lo, y);
                hi = std::max(hi, y);
            };
            for (std::size_t i = 1; i + 1 < m; ++i)
                verticalStep(end, ys[i], ys[i + 1], mark);
            const int last = ys[m - 1];
            // Candidates: straight to the last point, or through a point
            // just before it on the side the original comes from.
            int via = 0;
            auto tryPath = [&](int through) {
                ColumnState t = start;
                bool inE = true;
                auto check = [&](int y) { inE = inE && y >= 0 && y < H && (rows[std::size_t(y)] & 1); };
                if (through == 0) {
                    if (ys[1] == last)
                        return false;
                    verticalStep(t, ys[1], last, check);
                } else {
                    if (through == ys[1] || through == last || through < 0 || through >= H)
                        return false;
                    verticalStep(t, ys[1], through, check);
                    verticalStep(t, through, last, check);
                }
                return inE && t == end;
            };
            if (lo <= hi) {
                if (tryPath(0)) {
                    replaced = true;
                } else {
                    for (int k = 1; k <= 3 && !replaced; ++k) {
                        const int through = end.dir == Dir::Down ? last - k : last + k;
                        if (tryPath(through)) {
                            via = through;
                            replaced = true;
                        }
                    }
                }
            }
            if (replaced) {
                pushPoint(out, QPoint(x, ys[0]));
                pushPoint(out, QPoint(x, ys[1]));
                if (via)
                    pushPoint(out, QPoint(x, via));
                pushPoint(out, QPoint(x, last));
                for (int y = lo; y <= hi; ++y) {
                    if (!(rows[std::size_t(y)] & 1))
                        continue;
                    if (!runs.empty() && runs.back().x == x && runs.back().bottom == y - 1)
                        runs.back().bottom = y;
                    else
                        runs.push_back({x, y, y});
                }
            }
            if (lo <= hi)
                std::fill(rows.begin() + lo, rows.begin() + hi + 1, 0);
        }
        if (!replaced)
            for (int y : ys)
                pushPoint(out, QPoint(x, y));
    }
    // Pass 2, in place: a stretch off the image on one common side keeps its
    // ends. A stretch never writes more points than it reads, so the writes
    // stay behind the reads.
    std::size_t w = 0;
    const std::size_t mm = out.size();
    for (std::size_t i = 0; i < mm;) {
        int common = outcode(out[i], image);
        std::size_t j = i;
        if (common) {
            while (j + 1 < mm) {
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
