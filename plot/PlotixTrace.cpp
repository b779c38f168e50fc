#include "plot/PlotixTrace.h"

#include <algorithm>
#include <cmath>

namespace {

// Offsets far outside any image stay outside; clamping keeps the float to
// int conversion defined for wild samples.
int toPixels(float v) { return truncClamped(v, 1.0e6f); }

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

void mapTrace(const PlotixState &st, int ch, std::vector<QPoint> &out, int from, int to)
{
    mapPoints(st, ch, st.m_pPoints[ch].get(), st.m_nPoints, out, from, to);
}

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
    for (int i = 0, k = to - from; i < k; ++i)
        o[i] = QPoint(toPixels((in[i].x - x0) / xpp) + left, bottom - toPixels((in[i].y - y0) / ypp));
}

bool nextTraceStretch(const PlotixState &st, int ch, int from, int *first, int *end)
{
    const tagMyPoint *pts = st.m_pPoints[ch].get();
    return nextStretch(pts, pts ? int(st.m_nPoints) : 0, from, first, end);
}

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

namespace {

// The one-pixel line drawing walks a vertical segment row by row. Going down
// it lights its first row and not its last; going up, the other way round.
// Between segments it keeps the last lit pixel and the direction: a segment
// that turns back is lengthened by half a pixel at the turn, one that would
// light the last pixel again starts a row later (and lights one row even
// when that leaves it empty), and one that leaves a gap after a change of
// direction (diagonal between two straight segments, or more than a pixel)
// starts a row earlier. Within one column, once its first segment has set
// them, these rules depend on nothing else; a flat step into the column
// from the one to its left leaves that column's pixel at the step's height.
enum class Dir : unsigned char { Down, Up, Right };

struct ColumnState {
    int lastY = 0; // row of the last pixel
    Dir dir = Dir::Down;
    bool left = false;    // the last pixel lies in the column to the left
    bool straight = true; // the last segment was axis-aligned
    bool operator==(const ColumnState &) const = default;
};

template <class Lit> void verticalStep(ColumnState &s, int y1, int y2, Lit &&lit)
{
    const bool up = y1 > y2;
    const Dir dir = up ? Dir::Up : Dir::Down;
    const bool turn = s.dir == (up ? Dir::Down : Dir::Up);
    int y = up ? y2 : y1;
    int ys = (up ? y1 : y2) + (turn && up ? 1 : 0);
    if (turn && !up && s.lastY == y + 1)
        ++y;
    if (y == ys)
        return; // nothing drawn; the state stays
    const int firstY = up ? ys - 1 : y;
    const int lastY = up ? y : ys - 1;
    const int gapX = s.left ? 1 : 0;
    if (gapX == 0 && firstY == s.lastY) {
        if (up)
            --ys;
        else
            ++y;
    } else if (s.dir != dir && ((s.straight && gapX != 0 && s.lastY != firstY) ||
                                std::abs(s.lastY - firstY) > 1)) {
        if (up)
            ++ys;
        else
            --y;
    }
    s.dir = dir;
    lit(y, std::max(y, ys - 1)); // at least one row
    s.lastY = lastY;
    s.left = false;
    s.straight = true;
}

// A steep step (more rows than columns) from the column to the left, row
// (at column 0) to row y (at column 1), after a column that ended in state
// prev. The drawing walks it row by row with a fixed-point column (16 bits
// of fraction) and keeps its own last pixel; that pixel and the step's
// direction are the state the column starts from. False if the last pixel
// falls outside the two columns.
bool steepStep(const ColumnState &prev, int row, int y, ColumnState &entry)
{
    int x1 = 0, y1 = row * 64, x2 = 64, y2 = y * 64;
    const bool up = y1 > y2;
    if (up) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const Dir dir = up ? Dir::Up : Dir::Down;
    const int xinc = (x2 - x1) * 65536 / (y2 - y1);
    int x = x1 * 1024;
    const bool turn = prev.dir == (up ? Dir::Down : Dir::Up);
    const bool capBegin = turn && !up, capEnd = turn && up;
    if (capBegin) {
        y1 -= 32;
        x -= xinc >> 1;
    }
    if (capEnd)
        y2 += 32;
    int top = (y1 + 32) >> 6;
    const int bottom = (y2 + 32) >> 6;
    // The previous column's last pixel lies in column 0, the step's start.
    if (capBegin && prev.lastY == top + 1)
        ++top;
    if (top == bottom)
        return false;
    x += ((top * 64) + (xinc > 0 ? 32 : 0) - y1) * xinc >> 6;
    int firstX = x >> 16, firstY = top;
    int lastX = (x + (bottom - top - 1) * xinc) >> 16, lastY = bottom - 1;
    if (up) {
        std::swap(firstX, lastX);
        std::swap(firstY, lastY);
    }
    const bool straight = std::abs(xinc) < (1 << 14);
    const bool same = firstX == 0 && firstY == prev.lastY;
    const bool gap = prev.dir != dir && ((straight && firstX != 0 && firstY != prev.lastY) ||
                                         std::abs(firstX) > 1 || std::abs(firstY - prev.lastY) > 1);
    if (!same && !gap && prev.dir == dir && std::abs(firstX) <= 1 && std::abs(firstY - prev.lastY) > 1) {
        x += xinc >> 1;
        lastX = up ? (x >> 16) : ((x + (bottom - top - 1) * xinc) >> 16);
    }
    if (lastX != 0 && lastX != 1)
        return false;
    entry = {lastY, dir, lastX == 0, straight};
    return true;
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
    // The column's rows in order; the rows its segments light, as starts
    // and ends (+1 at a range's first row, -1 after its last), and the count
    // of lit rows above each row, worked out from them.
    thread_local std::vector<int> ysScratch, edgeScratch, litScratch;
    std::vector<int> &ys = ysScratch;
    std::vector<int> &edges = edgeScratch;
    std::vector<int> &litAbove = litScratch;
    edges.assign(std::size_t(std::max(H, 0)) + 2, 0);
    litAbove.assign(std::size_t(std::max(H, 0)) + 2, 0);

    // Pass 1, per pixel column. The column's points join by vertical
    // segments. Their rows are worked out with the drawing's rules and
    // filled directly (runs); the polyline keeps the column's last point and
    // goes there through at most one more point, chosen so the drawing
    // lights no other row and leaves the column in the same state for the
    // segment to the next one. The first segment stays as it is unless the
    // state the segment from the previous column leaves is known: a step
    // from the column to the left, after a column that ended on a vertical
    // segment. A column reaching the image's edge keeps all its points.
    bool prevKnown = false; // the previous column ended on a known vertical segment
    ColumnState prevEnd;    // and this is the state it left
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
        // After a column that ended on a known vertical segment, a step
        // into the column to its right leaves a known state: a flat one
        // (at most a row) its start pixel, a steep one its own last pixel.
        ColumnState entry;
        bool stepKnown = false;
        if (a > 0 && prevKnown && in[a - 1].x() == x - 1) {
            const int prevY = in[a - 1].y();
            if (std::abs(prevY - ys[0]) <= 1) {
                entry = ColumnState{prevY, Dir::Right, true, prevY == ys[0]};
                stepKnown = true;
            } else {
                stepKnown = steepStep(prevEnd, prevY, ys[0], entry);
            }
        }
        a = b + 1;
        const std::size_t m = ys.size();
        prevKnown = false;
        if (!(inside && joined && m >= 2)) {
            for (int y : ys)
                pushPoint(out, QPoint(x, y));
            continue;
        }
        // Where the drawing starts from: after the step into the column, or
        // after the column's first segment, which draws in any case (a row down after
        // a steep segment up could only be left empty if that one ended a
        // row lower, which a segment ending on this point does not).
        const std::size_t from = stepKnown ? 0 : 1;
        const ColumnState start =
            stepKnown ? entry
                      : ColumnState{ys[1] < ys[0] ? ys[1] : ys[1] - 1, ys[1] < ys[0] ? Dir::Up : Dir::Down};
        ColumnState end = start;
        int lo = H, hi = -1;
        auto mark = [&](int y0, int y1) {
            ++edges[std::size_t(y0)];
            --edges[std::size_t(y1) + 1];
            lo = std::min(lo, y0);
            hi = std::max(hi, y1);
        };
        for (std::size_t i = from; i + 1 < m; ++i)
            verticalStep(end, ys[i], ys[i + 1], mark);
        auto lit = [&](int y) { return litAbove[std::size_t(y) + 1] != litAbove[std::size_t(y)]; };
        if (lo <= hi) {
            int depth = 0;
            litAbove[std::size_t(lo)] = 0;
            for (int y = lo; y <= hi; ++y) {
                depth += edges[std::size_t(y)];
                edges[std::size_t(y)] = 0;
                litAbove[std::size_t(y) + 1] = litAbove[std::size_t(y)] + (depth > 0);
            }
            edges[std::size_t(hi) + 1] = 0;
        }
        prevKnown = true;
        prevEnd = end;
        const int last = ys[m - 1];
        // Candidates: straight to the last point, or through a point just
        // before it on the side the original comes from.
        auto tryPath = [&](int through) {
            ColumnState t = start;
            bool within = true;
            auto check = [&](int y0, int y1) {
                within = within && y0 >= lo && y1 <= hi &&
                         litAbove[std::size_t(y1) + 1] - litAbove[std::size_t(y0)] == y1 - y0 + 1;
            };
            if (through < 0) {
                if (ys[from] == last)
                    return false;
                verticalStep(t, ys[from], last, check);
            } else {
                if (through == ys[from] || through == last || through >= H)
                    return false;
                verticalStep(t, ys[from], through, check);
                verticalStep(t, through, last, check);
            }
            return within && t == end;
        };
        int via = -1;
        bool replaced = false;
        if (lo <= hi && m >= from + 3) {
            replaced = tryPath(-1);
            for (int k = 1; k <= 3 && !replaced; ++k) {
                const int through = end.dir == Dir::Down ? last - k : last + k;
                if (through >= 0 && tryPath(through)) {
                    via = through;
                    replaced = true;
                }
            }
        }
        if (replaced) {
            pushPoint(out, QPoint(x, ys[0]));
            if (from == 1)
                pushPoint(out, QPoint(x, ys[1]));
            if (via >= 0)
                pushPoint(out, QPoint(x, via));
            pushPoint(out, QPoint(x, last));
            for (int y = lo; y <= hi; ++y) {
                if (!lit(y))
                    continue;
                if (!runs.empty() && runs.back().x == x && runs.back().bottom == y - 1)
                    runs.back().bottom = y;
                else
                    runs.push_back({x, y, y});
            }
        } else {
            for (int y : ys)
                pushPoint(out, QPoint(x, y));
        }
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
