#include "plot/PlotixState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

tagMyPoint *PlotixState::allocatePoints(std::size_t n)
{
    return new (std::nothrow) tagMyPoint[n];
}

void PlotixState::setXRange(float start, float end)
{
    m_fXMin[m_nZoom] = rangeValue(start);
    m_fXMax[m_nZoom] = rangeValue(end);
}

void PlotixState::setXRealRange(int start, int end)
{
    m_fRealStart[m_nZoom] = static_cast<float>(start);
    m_fRealEnd[m_nZoom] = static_cast<float>(end);
    // Real units per point always come from the overview; with no points
    // per screen there is no scale.
    m_fPointScale = m_nPoints ? m_fRealEnd[0] / m_nPoints : 0.0f;
}

void PlotixState::setRange(int ch, float min, float max)
{
    min = rangeValue(min);
    max = rangeValue(max);
    if (m_nZoom == 0) {
        const float diff = max - min;
        // An overview range narrower than 10 units is opened up around itself.
        if (std::fabs(std::trunc(diff)) < 10.0f) {
            min -= 5;
            max += 5;
        }
    }
    m_fYMin[ch][m_nZoom] = min;
    m_fYMax[ch][m_nZoom] = max;
}

void PlotixState::autoRange(int ch, float v)
{
    if (!std::isfinite(v))
        return; // no range can hold it
    const double a = std::fabs(std::trunc(static_cast<double>(v)));
    const double c = 1.2 * a;
    if (!(m_fYMax[ch][0] < c))
        return;
    // The constants are single precision on purpose: 300 * 0.01f is just
    // below 3, so 250 gives a half-range of 300, not 400.
    // Worked out in double and held at the range limit: a sample near the
    // largest float would otherwise give an infinite range that no later
    // sample can bring back, and the trace would be gone for good.
    const double r = c > 100 ? 100 * (1 + std::trunc(c * 0.01f)) : 10 * (1 + std::trunc(c * 0.1f));
    setRange(ch, rangeValue(-r), rangeValue(r));
}

void PlotixState::addValue(int ch, int i, float v)
{
    autoRange(ch, v);
    if (m_pPoints[ch] && i >= 0 && i < m_nPoints)
        m_pPoints[ch][i] = {i, v};
}

void PlotixState::addRealtime(int ch, float v)
{
    autoRange(ch, v);
    tagMyPoint *p = m_pPoints[ch].get();
    if (!p || m_nPoints == 0)
        return;
    for (int i = m_nPoints - 1; i >= 1; --i)
        p[i].y = p[i - 1].y;
    p[0].y = v;
    for (int i = 0; i < m_nPoints; ++i)
        p[i].x = i;
}

bool PlotixState::createDrawBuffer(unsigned short n)
{
    m_nPoints = n;
    for (auto &p : m_pPoints)
        p.reset();
    for (int ch = 0; ch < kPlotChannels; ++ch) {
        if (m_nChannelType[ch] == 0 || m_pPoints[ch])
            continue;
        tagMyPoint *p = m_allocate(n);
        if (!p)
            return false; // channels allocated so far keep their storage
        for (int i = 0; i < n; ++i)
            p[i] = {i, 0.0f};
        m_pPoints[ch].reset(p);
    }
    return true;
}

void PlotixState::clearStorage()
{
    for (auto &p : m_pPoints)
        if (p)
            std::fill_n(p.get(), m_nPoints, tagMyPoint{0, 0.0f});
}

void PlotixState::copyListPoints(tagMyPoint *const dst[kPlotChannels], unsigned short n) const
{
    // Never read past the storage, whatever count the caller asks for.
    const std::size_t count = std::min(n, m_nPoints);
    for (int ch = 0; ch < kPlotChannels; ++ch)
        if (dst[ch] && m_pPoints[ch])
            std::memcpy(dst[ch], m_pPoints[ch].get(), count * sizeof(tagMyPoint));
}
