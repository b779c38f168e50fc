#pragma once
// What must hold for the plot after any sequence of calls, however wild the
// numbers: every range and scale finite, every label short and numeric, the
// zoom level in its bounds and the layers within their cap. Shared by the
// extreme-input tests and the fuzz target.

#include "plot/PlotixPaint.h"
#include "plot/PlotixPrivate.h"

#include <QString>
#include <cmath>

namespace plotix_invariants {

// The longest label: ten whole-number digits, sign, point and two decimals.
constexpr int kLongestLabel = 14;

inline QString badLabel(const PlotixText &t)
{
    const QString &s = t.text;
    if (s.size() > kLongestLabel)
        return QStringLiteral("label too long: ") + s;
    const QString l = s.toLower();
    if (l.contains(QLatin1String("inf")) || l.contains(QLatin1String("nan")))
        return QStringLiteral("label not a number: ") + s;
    bool ok = false;
    s.toDouble(&ok);
    return ok ? QString() : QStringLiteral("label does not read as a number: ") + s;
}

// The first broken invariant, or an empty text.
inline QString violation(const PlotixPrivate &d)
{
    const PlotixState &st = d.st;
    if (st.m_nZoom < 0 || st.m_nZoom > kMaxZoom)
        return QStringLiteral("zoom level %1").arg(st.m_nZoom);
    auto finite = [](float v) { return std::isfinite(v); };
    for (int L = 0; L < kZoomLevels; ++L) {
        if (!finite(st.m_fXMin[L]) || !finite(st.m_fXMax[L]))
            return QStringLiteral("window of level %1 not finite").arg(L);
        if (!finite(st.m_fRealStart[L]) || !finite(st.m_fRealEnd[L]))
            return QStringLiteral("real range of level %1 not finite").arg(L);
        for (int c = 0; c < kPlotChannels; ++c)
            if (!finite(st.m_fYMin[c][L]) || !finite(st.m_fYMax[c][L]))
                return QStringLiteral("range of channel %1 at level %2 not finite").arg(c + 1).arg(L);
    }
    if (!finite(st.m_fPointScale) || !finite(st.m_fXPerPixel))
        return QStringLiteral("point scale or points per pixel not finite");
    for (int c = 0; c < kPlotChannels; ++c)
        if (!finite(st.m_fYPerPixel[c]))
            return QStringLiteral("units per pixel of channel %1 not finite").arg(c + 1);
    const PlotixLayout &lay = d.layout;
    for (const PlotixText &t : lay.timeLabels)
        if (QString bad = badLabel(t); !bad.isEmpty())
            return bad;
    for (int c = 0; c < kPlotChannels; ++c)
        for (const PlotixText &t : lay.scale[c])
            if (QString bad = badLabel(t); !bad.isEmpty())
                return bad;
    for (const QImage *img : {&d.grid, &d.trace, &d.overlay, &d.compose, &d.spareGrid})
        if (img->width() > kLayerSideLimit || img->height() > kLayerSideLimit ||
            qint64(img->width()) * img->height() > kLayerPixelLimit)
            return QStringLiteral("a layer of %1 x %2").arg(img->width()).arg(img->height());
    return {};
}

} // namespace plotix_invariants
