#pragma once
// The plot's data model: zoom tables, channel ranges, colours and the channel
// storage. Knows nothing of drawing; the widget and the layout read it.

#include "plot/Plotix.h"

#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QString>
#include <algorithm>
#include <climits>
#include <cstddef>
#include <memory>

constexpr int kPlotChannels = 4;
constexpr int kZoomLevels = 15; // levels 0..14
constexpr int kMaxZoom = kZoomLevels - 1;

// The display rectangle's corners are kept within this many pixels of the
// origin, so no sum of a coordinate, a margin and a trace offset leaves int.
constexpr int kCoordLimit = 1 << 20;
// Largest magnitude of a range end or window end. Twice of it still fits a
// float, so every span and its per-pixel scale stay finite.
constexpr float kRangeLimit = 1.0e38f;

inline int saturatedInt(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// A range or window end as the plot keeps it: NaN becomes 0, anything beyond
// the limit (infinity too) stops there.
inline float rangeValue(double v)
{
    return v == v ? static_cast<float>(std::clamp(v, -double(kRangeLimit), double(kRangeLimit))) : 0.0f;
}

// A rectangle whose right and bottom edges are exclusive, so width = right -
// left and two rectangles that touch share no pixel.
struct PlotRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return saturatedInt(static_cast<long long>(right) - left); }
    int height() const { return saturatedInt(static_cast<long long>(bottom) - top); }
    bool isEmpty() const { return right <= left || bottom <= top; }
    bool contains(QPoint p) const
    {
        return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom;
    }
    // The rectangle spanned by two corners, ordered.
    static PlotRect spanned(QPoint a, QPoint b)
    {
        return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
                std::max(a.y(), b.y())};
    }
    // The rectangle with each corner coordinate held within kCoordLimit.
    static PlotRect bounded(long long left, long long top, long long right, long long bottom)
    {
        auto b = [](long long v) { return static_cast<int>(std::clamp<long long>(v, -kCoordLimit, kCoordLimit)); };
        return {b(left), b(top), b(right), b(bottom)};
    }
    QRect toQRect() const { return QRect(left, top, width(), height()); }
    bool operator==(const PlotRect &) const = default;
};

// Truncation toward zero that stays defined for any float: NaN gives 0, a
// value beyond -limit..limit stops there.
inline int truncClamped(float v, float limit)
{
    return v == v ? static_cast<int>(std::clamp(v, -limit, limit)) : 0;
}

struct PointsDeleter {
    void operator()(tagMyPoint *p) const { delete[] p; }
};
using PointsPtr = std::unique_ptr<tagMyPoint[], PointsDeleter>;

struct PlotixState {
    float m_fPointScale = 0;
    int m_nZoom = 0;
    float m_fXMin[kZoomLevels] = {}, m_fXMax[kZoomLevels] = {};
    float m_fYMin[kPlotChannels][kZoomLevels] = {}, m_fYMax[kPlotChannels][kZoomLevels] = {};
    float m_fRealEnd[kZoomLevels] = {}, m_fRealStart[kZoomLevels] = {};
    float m_fXPerPixel = 0;
    float m_fYPerPixel[kPlotChannels] = {};
    QString m_strXFormat, m_strYFormat[kPlotChannels];
    QString m_strXUnits;
    QString m_strCaption[kPlotChannels];
    QRgb m_crPlotBack = qRgb(0, 0, 0);
    QRgb m_crChannel[kPlotChannels] = {qRgb(255, 0, 0), qRgb(255, 255, 0), qRgb(0, 128, 255),
                                       qRgb(255, 128, 0)};
    QRgb m_crGrid = qRgb(0, 60, 0);
    QRgb m_crFrame = qRgb(0, 130, 0);
    PlotRect m_rcPlot;
    PlotRect m_rcScreen{0, 0, 820, 360};
    unsigned short m_nChannelType[kPlotChannels] = {};
    int m_bDisplay[kPlotChannels] = {};
    unsigned short m_nPoints = 200;
    PointsPtr m_pPoints[kPlotChannels];
    // Width of the last channel-2 label of the latest refresh that drew that
    // scale; channel 3's column sits beyond it.
    int m_nLastCh2LabelWidth = 0;
    // Allocates storage; null means the memory is exhausted.
    tagMyPoint *(*m_allocate)(std::size_t n) = &allocatePoints;

    static tagMyPoint *allocatePoints(std::size_t n);

    void setXRange(float start, float end);
    void setXRealRange(int start, int end);
    void setRange(int ch, float min, float max);
    void autoRange(int ch, float v);
    void addValue(int ch, int i, float v);
    void addRealtime(int ch, float v);
    // Frees all storage and allocates anew; false when an allocation failed.
    bool createDrawBuffer(unsigned short n);
    void clearStorage();
    void copyListPoints(tagMyPoint *const dst[kPlotChannels], unsigned short n) const;
    // A channel is drawn while it is shown, carries a signal and has storage.
    bool isDrawn(int ch) const
    {
        return m_bDisplay[ch] != 0 && m_nChannelType[ch] != 0 && m_pPoints[ch] != nullptr;
    }
};
