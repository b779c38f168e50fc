#include "plot/PlotixPaint.h"

#include "plot/PlotixRaster.h"
#include "plot/PlotixTrace.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// One-pixel pens that leave out a line's end point, so the segments of a
// polyline never light a pixel twice and a column's pixels stay exact.
QPen linePen(QRgb color, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(QColor::fromRgb(color), 0, style, Qt::FlatCap, Qt::MiterJoin);
    pen.setCosmetic(true);
    return pen;
}

void drawTexts(QPainter &p, const QFont &font, const std::vector<PlotixText> &texts,
               QHash<QString, QStaticText> &cache)
{
    if (cache.size() > 1024)
        cache.clear();
    p.setFont(font);
    for (const PlotixText &t : texts) {
        if (t.text.isEmpty())
            continue;
        auto it = cache.find(t.text);
        if (it == cache.end()) {
            QStaticText s(t.text);
            s.setTextFormat(Qt::PlainText);
            s.prepare(QTransform(), font);
            it = cache.insert(t.text, s);
        }
        p.setPen(QColor::fromRgb(t.color));
        p.drawStaticText(t.pos, *it); // placed by its top-left corner
    }
}

bool usableScale(float v) { return std::isfinite(v) && v != 0.0f; }

// A solid fill of the part of r inside the layer, pixel by pixel as the
// painter's opaque fill writes it.
void fillLayerRect(QImage &img, QRect r, QRgb color)
{
    r &= img.rect();
    if (r.isEmpty())
        return;
    // One row filled, the others copied from it.
    QRgb *const first = reinterpret_cast<QRgb *>(img.scanLine(r.top())) + r.left();
    std::fill_n(first, r.width(), color);
    for (int y = r.top() + 1; y <= r.bottom(); ++y)
        std::memcpy(reinterpret_cast<QRgb *>(img.scanLine(y)) + r.left(), first, sizeof(QRgb) * std::size_t(r.width()));
}

} // namespace

QSize plotLayerSize(const PlotRect &screen)
{
    const int w = std::clamp(screen.width(), 1, kLayerSideLimit);
    const int h = std::clamp(screen.height(), 1, int(std::min<qint64>(kLayerSideLimit, kLayerPixelLimit / w)));
    return {w, h};
}

QImage newPlotLayer(const PlotRect &screen)
{
    QImage img(plotLayerSize(screen), QImage::Format_RGB32);
    img.fill(Qt::black); // a no-op when the memory was not there (null image)
    return img;
}

GridKey gridKeyOf(const PlotixState &st, const QFont &label, const QFont &caption)
{
    GridKey k;
    const int L = st.m_nZoom;
    k.screen = st.m_rcScreen;
    k.zoom = L;
    // The carried width places channel 3 only when channel 2 draws no
    // labels of its own in this refresh.
    k.lastCh2LabelWidth = st.m_bDisplay[1] && st.m_nChannelType[1] ? 0 : st.m_nLastCh2LabelWidth;
    for (int c = 0; c < kPlotChannels; ++c) {
        k.yMin[c] = std::bit_cast<std::uint32_t>(st.m_fYMin[c][L]);
        k.yMax[c] = std::bit_cast<std::uint32_t>(st.m_fYMax[c][L]);
        k.scale[c] = st.m_bDisplay[c] && st.m_nChannelType[c];
        k.channel[c] = st.m_crChannel[c];
        k.caption[c] = st.m_strCaption[c];
    }
    k.realStart = std::bit_cast<std::uint32_t>(st.m_fRealStart[L]);
    k.realEnd = std::bit_cast<std::uint32_t>(st.m_fRealEnd[L]);
    k.plotBack = st.m_crPlotBack;
    k.grid = st.m_crGrid;
    k.frame = st.m_crFrame;
    k.xUnits = st.m_strXUnits;
    k.label = label;
    k.captionFont = caption;
    return k;
}

void paintGridLayer(QImage &img, const PlotixState &st, const PlotixLayout &lay,
                    const QFont &label, const QFont &caption, TextCache &cache)
{
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    const PlotRect &s = st.m_rcScreen;
    p.fillRect(s.toQRect(), QColor(50, 50, 50));
    const QPen framePen = linePen(st.m_crFrame);
    p.setPen(framePen);
    const QPoint screenFrame[] = {{s.left, s.top},
                                  {s.right - 1, s.top},
                                  {s.right - 1, s.bottom - 1},
                                  {s.left, s.bottom - 1},
                                  {s.left, s.top}};
    p.drawPolyline(screenFrame, 5);
    const PlotRect &r = lay.plot;
    if (r.isEmpty())
        return;

    p.fillRect(r.toQRect(), QColor::fromRgb(st.m_crPlotBack));
    // The plot frame runs on the right and bottom edges too, just outside
    // the plot area's fill.
    const QPoint plotFrame[] = {
        {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
    p.drawPolyline(plotFrame, 5);
    p.setPen(linePen(st.m_crGrid, Qt::DotLine));
    for (const PlotixLine &l : lay.minorLines)
        p.drawLine(l.from, l.to);
    p.setPen(framePen);
    for (const PlotixLine &l : lay.majorLines)
        p.drawLine(l.from, l.to);

    // Texts keep the background: QPainter draws them transparently.
    drawTexts(p, label, {lay.xUnits}, cache.label);
    drawTexts(p, label, lay.timeLabels, cache.label);
    for (int c = 0; c < kPlotChannels; ++c) {
        if (!lay.scaleDrawn[c])
            continue;
        drawTexts(p, label, lay.scale[c], cache.label);
        drawTexts(p, caption, {lay.caption[c]}, cache.caption);
    }
}

void paintTraceLayer(QImage &img, const PlotixState &st, TraceScratch &scratch, bool directly,
                     const PlotixReference *ref)
{
    const PlotRect &r = st.m_rcPlot;
    if (r.isEmpty())
        return; // nothing to draw into
    const bool direct = directly && rasterFormat(img);
    QPainter p;
    if (direct) {
        fillLayerRect(img, r.toQRect(), qRgb(5, 0, 0));
    } else {
        p.begin(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(r.toQRect(), QColor(5, 0, 0));
    }
    if (!usableScale(st.m_fXPerPixel))
        return;
    // A polyline in one pixel value: straight into the layer's memory, or
    // (as the tests' reference) with the painter.
    auto polyline = [&](const std::vector<QPoint> &pts, QRgb c) {
        if (direct) {
            drawCosmeticPolyline(img, pts.data(), int(pts.size()), c);
        } else {
            p.setPen(linePen(c));
            p.drawPolyline(pts.data(), int(pts.size()));
        }
    };
    for (int c = 0; ref && c < kPlotChannels; ++c) {
        const std::vector<tagMyPoint> &pts = ref->pts[c];
        if (!st.isDrawn(c) || !usableScale(st.m_fYPerPixel[c]) || pts.empty())
            continue;
        for (int first = 0, end = 0; nextStretch(pts.data(), int(pts.size()), end, &first, &end);) {
            mapPoints(st, c, pts.data(), int(pts.size()), scratch.mapped, first, end);
            polyline(scratch.mapped, referenceColor(st.m_crChannel[c]));
        }
    }
    for (int c = 0; c < kPlotChannels; ++c) {
        if (!st.isDrawn(c) || !usableScale(st.m_fYPerPixel[c]) || st.m_nPoints == 0)
            continue;
        // Each stretch of numbers is a trace of its own: a sample that is no
        // number leaves a gap instead of a line to the plot's edge.
        for (int first = 0, end = 0; nextTraceStretch(st, c, end, &first, &end);) {
            mapTrace(st, c, scratch.mapped, first, end);
            polyline(scratch.mapped, st.m_crChannel[c]);
        }
    }
}

void composeFrame(QImage &compose, const QImage &grid, const QImage &trace, const PlotRect &plot)
{
    if (grid.isNull() || compose.isNull())
        return; // a layer the memory could not hold shows nothing
    // A copy and an OR (the source-paint raster operation) of 32-bit pixels,
    // done row by row: the same as QPainter's raster operation, cheaper.
    if (compose.size() != grid.size() || compose.format() != grid.format()) {
        QPainter p(&compose);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, grid);
        if (!plot.isEmpty() && !trace.isNull()) {
            p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
            const QRect r = plot.toQRect();
            p.drawImage(r.topLeft(), trace, r);
        }
        return;
    }
    const QRect r = plot.isEmpty() || trace.isNull() ? QRect()
                                                     : plot.toQRect() & compose.rect() & trace.rect();
    if (r.isEmpty()) {
        std::memcpy(compose.bits(), grid.constBits(), std::size_t(grid.sizeInBytes()));
        return;
    }
    // Rows above and below the plot area are plain copies; the rows across
    // it copy, OR, copy in one pass.
    const qsizetype bpl = grid.bytesPerLine();
    uchar *const out = compose.bits();
    const uchar *const in = grid.constBits();
    std::memcpy(out, in, std::size_t(bpl * r.top()));
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QRgb *__restrict dst = reinterpret_cast<QRgb *>(out + y * bpl);
        const QRgb *__restrict g = reinterpret_cast<const QRgb *>(in + y * bpl);
        const QRgb *__restrict t = reinterpret_cast<const QRgb *>(trace.constScanLine(y));
        std::memcpy(dst, g, sizeof(QRgb) * std::size_t(r.left()));
        for (int x = r.left(); x <= r.right(); ++x)
            dst[x] = g[x] | t[x];
        std::memcpy(dst + r.right() + 1, g + r.right() + 1, sizeof(QRgb) * std::size_t(grid.width() - r.right() - 1));
    }
    std::memcpy(out + (r.bottom() + 1) * bpl, in + (r.bottom() + 1) * bpl,
                std::size_t(bpl * (grid.height() - r.bottom() - 1)));
}

void paintDragRect(QImage &overlay, const PlotRect &screen, QPoint a, QPoint b)
{
    if (overlay.format() != QImage::Format_RGB32) {
        overlay = overlay.convertToFormat(QImage::Format_RGB32);
        if (overlay.isNull())
            return;
    }
    fillLayerRect(overlay, screen.toQRect(), qRgb(5, 0, 0));
    const PlotRect r = PlotRect::spanned(a, b);
    if (r.isEmpty())
        return;
    const QRect q = r.toQRect();
    fillLayerRect(overlay, q, qRgb(0, 0, 0));
    // A one-pixel white border inside the rectangle.
    const QRgb white = qRgb(255, 255, 255);
    fillLayerRect(overlay, QRect(q.left(), q.top(), q.width(), 1), white);
    fillLayerRect(overlay, QRect(q.left(), q.bottom(), q.width(), 1), white);
    fillLayerRect(overlay, QRect(q.left(), q.top(), 1, q.height()), white);
    fillLayerRect(overlay, QRect(q.right(), q.top(), 1, q.height()), white);
}
