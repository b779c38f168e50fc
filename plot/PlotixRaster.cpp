#include "plot/PlotixRaster.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

// The direction a segment was walked in, as the next one compares it.
enum Dir : int { NoDir = 0, Down = 1, Up = 2, Right = 4, Left = 8, Vertical = 3, Horizontal = 12 };
// Half a pixel more at the segment's first or last end (a turn).
enum Cap : int { CapBegin = 1, CapEnd = 2 };
constexpr int kNoPixel = INT_MIN;

// 26.6 fixed point, truncated toward zero as the painter does.
int toFixed(double v) { return static_cast<int>(v * 64.0); }

// Minor-axis step per major-axis step, 16.16 (truncated toward zero). Most
// segments of a trace are straight down a column or one column across, so
// the common cases skip the slow wide division.
std::int64_t stepOf(int minor, int major)
{
    if (minor == 0)
        return 0;
    if (std::abs(minor) <= 0x7fff)
        return minor * 65536 / major;
    return std::int64_t(minor) * 65536 / major;
}

class Walker {
public:
    Walker(QImage &img, QRgb c)
        : m_bits(reinterpret_cast<quint32 *>(img.bits())), m_ppl(img.bytesPerLine() / 4), m_w(img.width()),
          m_h(img.height()), m_color(c | 0xFF000000u), m_xmax(img.width() + 1), m_ymax(img.height() + 1)
    {
    }

    void segment(double x1, double y1, double x2, double y2)
    {
        if (cut(x1, y1, x2, y2))
            return;
        walk(toFixed(x1), toFixed(y1), toFixed(x2), toFixed(y2));
    }
    // A segment of whole-pixel points: no cut is needed when both lie inside
    // the cut bounds, and then the walk starts from exact fixed-point values.
    void segment(QPoint a, QPoint b)
    {
        if (!inside(a) || !inside(b))
            segment(double(a.x()), double(a.y()), double(b.x()), double(b.y()));
        else if (a.x() == b.x() && a.y() != b.y())
            column(a.x(), a.y(), b.y());
        else
            walk(a.x() * 64, a.y() * 64, b.x() * 64, b.y() * 64);
    }

private:
    bool inside(QPoint p) const { return p.x() >= -1 && p.x() <= m_xmax && p.y() >= -1 && p.y() <= m_ymax; }

    // Lights the walk's pixels from major coordinate m up to (not
    // including) end, the minor coordinate n advancing by inc a step. A
    // walk that stays inside the image needs no test per pixel.
    template <bool vertical> void light(std::int64_t n, std::int64_t inc, int m, int end)
    {
        const int majorSize = vertical ? m_h : m_w, minorSize = vertical ? m_w : m_h;
        const qsizetype majorStep = vertical ? m_ppl : 1, minorStep = vertical ? 1 : m_ppl;
        const int n0 = int(n >> 16), n1 = int((n + std::int64_t(end - m - 1) * inc) >> 16);
        if (m >= 0 && end <= majorSize && std::min(n0, n1) >= 0 && std::max(n0, n1) < minorSize) {
            quint32 *line = m_bits + qsizetype(m) * majorStep;
            if (inc == 0) {
                quint32 *px = line + qsizetype(n0) * minorStep;
                for (int k = end - m; k > 0; --k, px += majorStep)
                    *px = m_color;
                return;
            }
            for (; m < end; ++m, line += majorStep, n += inc)
                line[qsizetype(n >> 16) * minorStep] = m_color;
            return;
        }
        for (; m < end; ++m, n += inc) {
            const int k = int(n >> 16);
            if (unsigned(m) < unsigned(majorSize) && unsigned(k) < unsigned(minorSize))
                m_bits[qsizetype(m) * majorStep + qsizetype(k) * minorStep] = m_color;
        }
    }

    // The rough cut to one pixel around the image, in floating point; true
    // when nothing is left. A cut end forgets the last pixel.
    bool cut(double &x1, double &y1, double &x2, double &y2)
    {
        const double xmin = -1, ymin = -1, xmax = m_xmax, ymax = m_ymax;
        if (x1 < xmin) {
            if (x2 <= xmin)
                return clippedAway();
            y1 += (y2 - y1) / (x2 - x1) * (xmin - x1);
            x1 = xmin;
        } else if (x1 > xmax) {
            if (x2 >= xmax)
                return clippedAway();
            y1 += (y2 - y1) / (x2 - x1) * (xmax - x1);
            x1 = xmax;
        }
        if (x2 < xmin) {
            m_lastX = kNoPixel;
            y2 += (y2 - y1) / (x2 - x1) * (xmin - x2);
            x2 = xmin;
        } else if (x2 > xmax) {
            m_lastX = kNoPixel;
            y2 += (y2 - y1) / (x2 - x1) * (xmax - x2);
            x2 = xmax;
        }
        if (y1 < ymin) {
            if (y2 <= ymin)
                return clippedAway();
            x1 += (x2 - x1) / (y2 - y1) * (ymin - y1);
            y1 = ymin;
        } else if (y1 > ymax) {
            if (y2 >= ymax)
                return clippedAway();
            x1 += (x2 - x1) / (y2 - y1) * (ymax - y1);
            y1 = ymax;
        }
        if (y2 < ymin) {
            m_lastX = kNoPixel;
            x2 += (x2 - x1) / (y2 - y1) * (ymin - y2);
            y2 = ymin;
        } else if (y2 > ymax) {
            m_lastX = kNoPixel;
            x2 += (x2 - x1) / (y2 - y1) * (ymax - y2);
            y2 = ymax;
        }
        return false;
    }
    bool clippedAway()
    {
        m_lastX = kNoPixel;
        return true;
    }

    // Whether the segment whose first pixel is (fx, fy), walked in dir,
    // must start a step earlier to leave no gap after the last one.
    bool leavesGap(int dir, bool axisAligned, int fx, int fy) const
    {
        return m_lastDir != dir &&
               ((axisAligned && m_lastAxisAligned && m_lastX != fx && m_lastY != fy) ||
                std::abs(m_lastX - fx) > 1 || std::abs(m_lastY - fy) > 1);
    }

    // One segment in 26.6 fixed point, walked along its longer axis. The
    // vertical and horizontal cases are the same walk with the axes swapped.
    void walk(int x1, int y1, int x2, int y2)
    {
        const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
        if (dx < dy)
            walkAxis<true>(x1, y1, x2, y2);
        else if (dx != 0)
            walkAxis<false>(y1, x1, y2, x2);
    }

    // Major coordinate m, minor coordinate n (for a vertical walk m is y).
    template <bool vertical> void walkAxis(int n1, int m1, int n2, int m2)
    {
        int dir = vertical ? Down : Right;
        bool swapped = false;
        if (m1 > m2) {
            swapped = true;
            std::swap(m1, m2);
            std::swap(n1, n2);
            dir = vertical ? Up : Left;
        }
        const std::int64_t inc = stepOf(n2 - n1, m2 - m1);
        std::int64_t n = std::int64_t(n1) * 1024;
        int caps = 0;
        if ((m_lastDir ^ (vertical ? Vertical : Horizontal)) == dir)
            caps |= swapped ? CapEnd : CapBegin;
        if (caps & CapBegin) {
            m1 -= 32;
            n -= inc >> 1;
        }
        if (caps & CapEnd)
            m2 += 32;
        int m = (m1 + 32) >> 6;
        int ms = (m2 + 32) >> 6;
        const int round = inc > 0 ? 32 : 0;
        // A lengthened start that rounded onto the row (column) before the
        // last pixel's goes back to the last pixel's.
        if ((caps & CapBegin) && (vertical ? m_lastY : m_lastX) == m + 1)
            ++m;
        int lastX = m_lastX, lastY = m_lastY;
        if (m != ms) {
            n += ((std::int64_t(m) * 64 + round - m1) * inc) >> 6;
            int firstN = int(n >> 16), firstM = m;
            int lastN = int((n + std::int64_t(ms - m - 1) * inc) >> 16), lastM = ms - 1;
            if (swapped) {
                std::swap(firstN, lastN);
                std::swap(firstM, lastM);
            }
            const int fx = vertical ? firstN : firstM, fy = vertical ? firstM : firstN;
            lastX = vertical ? lastN : lastM;
            lastY = vertical ? lastM : lastN;
            const bool axisAligned = std::abs(inc) < (1 << 14);
            if (m_lastX != kNoPixel) {
                if (fx == m_lastX && fy == m_lastY) {
                    // That pixel is lit already.
                    if (swapped) {
                        --ms;
                    } else {
                        ++m;
                        n += inc;
                    }
                } else if (leavesGap(dir, axisAligned, fx, fy)) {
                    if (swapped) {
                        ++ms;
                    } else {
                        --m;
                        n -= inc;
                    }
                } else if (m_lastDir == dir && std::abs(m_lastX - fx) <= 1 && std::abs(m_lastY - fy) > 1) {
                    // Half a step over, so the walk joins the last pixel.
                    n += inc >> 1;
                    const int minor = int((swapped ? n : n + std::int64_t(ms - m - 1) * inc) >> 16);
                    (vertical ? lastX : lastY) = minor;
                }
            }
            m_lastDir = dir;
            m_lastAxisAligned = axisAligned;
            light<vertical>(n, inc, m, std::max(ms, m + 1));
        }
        m_lastX = lastX;
        m_lastY = lastY;
    }

    // The walk of a segment straight up or down pixel column x, from row ya
    // to row yb (not equal), worked out for whole-pixel ends: the most
    // common segment of a sampled trace, where several samples share a column.
    void column(int x, int ya, int yb)
    {
        const bool swapped = ya > yb;
        const int dir = swapped ? Up : Down;
        const bool turn = (m_lastDir ^ Vertical) == dir;
        int m = std::min(ya, yb);
        int ms = std::max(ya, yb) + (turn && swapped ? 1 : 0); // a turn at the bottom end: one row more
        if (turn && !swapped && m_lastY == m + 1)
            ++m;
        if (m == ms)
            return;
        const int fy = swapped ? ms - 1 : m, ly = swapped ? m : ms - 1;
        if (m_lastX != kNoPixel) {
            if (x == m_lastX && fy == m_lastY) {
                if (swapped)
                    --ms;
                else
                    ++m;
            } else if (m_lastDir != dir && ((m_lastAxisAligned && m_lastX != x && m_lastY != fy) ||
                                            std::abs(m_lastX - x) > 1 || std::abs(m_lastY - fy) > 1)) {
                if (swapped)
                    ++ms;
                else
                    --m;
            }
        }
        m_lastDir = dir;
        m_lastAxisAligned = true;
        m_lastX = x;
        m_lastY = ly;
        if (unsigned(x) >= unsigned(m_w))
            return;
        const int end = std::min(std::max(ms, m + 1), m_h);
        quint32 *px = m_bits + qsizetype(std::max(m, 0)) * m_ppl + x;
        for (int k = std::max(m, 0); k < end; ++k, px += m_ppl)
            *px = m_color;
    }

public:
    // A closed polyline starts as if its last segment had just been drawn:
    // its last pixel and direction, nothing lit.
    void lead(QPoint a, QPoint b)
    {
        m_lastX = m_lastY = kNoPixel;
        double x1 = a.x(), y1 = a.y(), x2 = b.x(), y2 = b.y();
        if (cut(x1, y1, x2, y2))
            return;
        const int fx1 = toFixed(x1), fy1 = toFixed(y1), fx2 = toFixed(x2), fy2 = toFixed(y2);
        const int dx = std::abs(fx2 - fx1), dy = std::abs(fy2 - fy1);
        if (dx < dy)
            leadAxis<true>(fx1, fy1, fx2, fy2);
        else if (dx != 0)
            leadAxis<false>(fy1, fx1, fy2, fx2);
    }

private:
    template <bool vertical> void leadAxis(int n1, int m1, int n2, int m2)
    {
        const bool swapped = m1 > m2;
        if (swapped) {
            std::swap(m1, m2);
            std::swap(n1, n2);
        }
        const std::int64_t inc = stepOf(n2 - n1, m2 - m1);
        std::int64_t n = std::int64_t(n1) * 1024;
        const int m = (m1 + 32) >> 6, ms = (m2 + 32) >> 6;
        if (m == ms)
            return;
        n += ((std::int64_t(m) * 64 + (inc > 0 ? 32 : 0) - m1) * inc) >> 6;
        const int lastN = int((swapped ? n : n + std::int64_t(ms - m - 1) * inc) >> 16);
        const int lastM = swapped ? m : ms - 1;
        m_lastX = vertical ? lastN : lastM;
        m_lastY = vertical ? lastM : lastN;
        m_lastDir = vertical ? (swapped ? Up : Down) : (swapped ? Left : Right);
        m_lastAxisAligned = std::abs(inc) < (1 << 14);
    }

    quint32 *m_bits;
    qsizetype m_ppl;
    int m_w, m_h;
    quint32 m_color;
    int m_xmax, m_ymax; // the cut bounds: one pixel beyond the last column and row
    int m_lastX = kNoPixel, m_lastY = kNoPixel;
    int m_lastDir = NoDir;
    bool m_lastAxisAligned = false;
};

} // namespace

bool rasterFormat(const QImage &img)
{
    return img.format() == QImage::Format_RGB32 || img.format() == QImage::Format_ARGB32_Premultiplied;
}

void drawCosmeticPolyline(QImage &img, const QPoint *pts, int n, QRgb c)
{
    if (n < 2 || img.isNull() || !rasterFormat(img))
        return;
    Walker w(img, c);
    if (n > 2 && pts[0] == pts[n - 1])
        w.lead(pts[n - 2], pts[0]);
    for (int i = 1; i < n; ++i)
        w.segment(pts[i - 1], pts[i]);
}
