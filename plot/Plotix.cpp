// Plotix interface: the calls the owning window makes (display rectangle,
// ranges, channels, samples, refresh), the posted messages it sends and the
// paint. Mouse, zoom and menu are in PlotixMouse.cpp; cursors, reference run
// and export in PlotixMeasure.cpp; the spectrum view in PlotixSpectrumView.cpp.

#include "plot/Plotix.h"

#include "plot/PlotixDialogSeam.h"
#include "plot/PlotixPrivate.h"
#include "plot/PlotixSpectrum.h"
#include "common/PostedMessage.h"

#include <QPainter>
#include <utility>

namespace {

// A menu command as the owner may send it (WM_COMMAND, command id in the low
// word of wParam).
constexpr unsigned kWmCommand = 0x0111;

QFont plotFont(int pixelSize)
{
    // The plot's own face at weight 200; where it is not installed, fontconfig
    // hands over the system sans serif and draws the weight of that face
    // nearest to 200 (DejaVu Sans has an ExtraLight at exactly 200; the
    // Chinese captions fall back to WenQuanYi Micro Hei, which has only its
    // Regular, 400).
    QFont f(QStringLiteral("Microsoft Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::ExtraLight);
    return f;
}

// Whether the grid drawing of this display rectangle overwrites every pixel
// of the layer.
bool coversLayer(const PlotRect &screen, const QImage &layer)
{
    return screen.left <= 0 && screen.top <= 0 && screen.right >= layer.width() &&
           screen.bottom >= layer.height();
}

// A new display rectangle of another size: the layers made for the old one
// are made again at the next refresh or paint (the grid is laid out afresh
// for the new size then: margins, divisions and labels).
void fitLayersTo(PlotixPrivate &d)
{
    const QSize size = plotLayerSize(d.st.m_rcScreen);
    auto stale = [&size](const QImage &layer) { return !layer.isNull() && layer.size() != size; };
    if (!stale(d.grid) && !stale(d.trace) && !stale(d.compose))
        return;
    d.grid = QImage();
    d.trace = QImage();
    d.compose = QImage();
    d.spareGrid = QImage();
    d.gridKey.reset();
    d.spareKey.reset();
    if (!d.overlay.isNull())
        d.overlay = newPlotLayer(d.st.m_rcScreen);
}

} // namespace

Plotix::Plotix(QWidget *parent) : QWidget(parent), d(std::make_unique<PlotixPrivate>())
{
    d->fontLabel = plotFont(14);
    d->fontCaption = plotFont(14);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

Plotix::~Plotix() = default;

void Plotix::setDialogs(PlotixDialogs dlg) { plotixseam::dialogs() = std::move(dlg); }

void Plotix::setStringTable(std::function<QString(unsigned)> table) { plotixseam::stringTable() = std::move(table); }

void Plotix::ShowScreanRect(QRect rc)
{
    // QRect's right and bottom are inclusive; one past them is counted in
    // 64 bits, as QRect's own width may not fit an int.
    d->st.m_rcScreen = PlotRect::bounded(rc.left(), rc.top(), qint64(rc.right()) + 1, qint64(rc.bottom()) + 1);
    fitLayersTo(*d);
}

void Plotix::ShowScreanRect(unsigned left, unsigned top, unsigned right, unsigned bottom)
{
    // The numbers are window coordinates: above INT_MAX they are negative.
    d->st.m_rcScreen = PlotRect::bounded(int(left), int(top), int(right), int(bottom));
    fitLayersTo(*d);
}

void Plotix::SetXRange(float start, float end, int) { d->st.setXRange(start, end); }
void Plotix::SetXRealRange(int start, int end) { d->st.setXRealRange(start, end); }
void Plotix::SetXUnits(QString s) { d->st.m_strXUnits = s; }

void Plotix::SetYUnitsC(QString s)
{
    SetCurrentChannel(s, QStringLiteral("rpm"), QStringLiteral("P"), QStringLiteral("mA"));
}

void Plotix::SetCurrentChannel(QString c1, QString c2, QString c3, QString c4)
{
    d->st.m_strCaption[0] = c1;
    d->st.m_strCaption[1] = c2;
    d->st.m_strCaption[2] = c3;
    d->st.m_strCaption[3] = c4;
}

void Plotix::SetTextColor(unsigned long) {} // every text has a colour of its own

void Plotix::SetRangeCHN1(float min, float max, float) { d->st.setRange(0, min, max); }
void Plotix::SetRangeCHN2(float min, float max) { d->st.setRange(1, min, max); }
void Plotix::SetRangeCHN3(float min, float max) { d->st.setRange(2, min, max); }
void Plotix::SetRangeCHN4(float min, float max) { d->st.setRange(3, min, max); }
void Plotix::SetDisplayCHN1(int show) { d->st.m_bDisplay[0] = show; }
void Plotix::SetDisplayCHN2(int show) { d->st.m_bDisplay[1] = show; }
void Plotix::SetDisplayCHN3(int show) { d->st.m_bDisplay[2] = show; }
void Plotix::SetDisplayCHN4(int show) { d->st.m_bDisplay[3] = show; }

void Plotix::SetSelectChannelType(unsigned short t1, unsigned short t2, unsigned short t3,
                                  unsigned short t4)
{
    d->st.m_nChannelType[0] = t1;
    d->st.m_nChannelType[1] = t2;
    d->st.m_nChannelType[2] = t3;
    d->st.m_nChannelType[3] = t4;
}

int Plotix::CreateDrawBuffer(unsigned short n)
{
    if (d->st.createDrawBuffer(n))
        return 1;
    plotixseam::messageBox(this, QStringLiteral("CreateDrawBuffer() ERROR"), QStringLiteral("ERROR"),
                           QMessageBox::Warning);
    return 0;
}

unsigned short Plotix::GetPerScreanPoints() { return d->st.m_nPoints; }

void Plotix::initial()
{
    if (d->overlay.isNull())
        d->overlay = newPlotLayer(d->st.m_rcScreen);
    d->st.clearStorage();
    d->st.m_nZoom = 0;
}

void Plotix::Clear()
{
    d->st.clearStorage();
    RefreshDisplay();
}

void Plotix::AddValueToArraryCHN1(int i, float v) { d->st.addValue(0, i, v); }
void Plotix::AddValueToArraryCHN2(int i, float v) { d->st.addValue(1, i, v); }
void Plotix::AddValueToArraryCHN3(int i, float v) { d->st.addValue(2, i, v); }
void Plotix::AddValueToArraryCHN4(int i, float v) { d->st.addValue(3, i, v); }
void Plotix::AddRealtimeValueToCHN1(float v) { d->st.addRealtime(0, v); }
void Plotix::AddRealtimeValueToCHN2(float v) { d->st.addRealtime(1, v); }
void Plotix::AddRealtimeValueToCHN3(float v) { d->st.addRealtime(2, v); }
void Plotix::AddRealtimeValueToCHN4(float v) { d->st.addRealtime(3, v); }
void Plotix::AddValueToArraryHeadCHN1(float v) { d->st.addRealtime(0, v); }

unsigned short Plotix::CopyListPoints(tagMyPoint *p1, tagMyPoint *p2, tagMyPoint *p3,
                                      tagMyPoint *p4, unsigned short n)
{
    tagMyPoint *const dst[kPlotChannels] = {p1, p2, p3, p4};
    d->st.copyListPoints(dst, n);
    return n;
}

void Plotix::RefreshDisplay()
{
    if (d->spectrumShown()) {
        // The time layers wait untouched until the time view is back.
        refreshSpectrum();
        return;
    }
    PlotixState &st = d->st;
    if (d->grid.isNull()) {
        d->grid = newPlotLayer(st.m_rcScreen);
        d->gridKey.reset();
        d->spareKey.reset();
    }
    GridKey key = gridKeyOf(st, d->fontLabel, d->fontCaption);
    if (d->gridKey != key) {
        // The grid layer is redrawn only when something it shows changed;
        // otherwise it already holds exactly these pixels.
        const bool whole = coversLayer(st.m_rcScreen, d->grid);
        if (whole && d->spareKey == key) {
            std::swap(d->grid, d->spareGrid);
            std::swap(d->layout, d->spareLayout);
            std::swap(d->gridKey, d->spareKey);
        } else {
            if (whole) {
                // Draw into the spare layer and keep the current one, if
                // its pixels are its key's alone.
                if (d->spareGrid.size() != d->grid.size() || d->spareGrid.format() != d->grid.format())
                    d->spareGrid = QImage(d->grid.size(), d->grid.format());
                std::swap(d->grid, d->spareGrid);
                std::swap(d->layout, d->spareLayout);
                d->spareKey.reset();
                if (d->gridKey && coversLayer(d->gridKey->screen, d->spareGrid))
                    d->spareKey = std::move(d->gridKey);
            }
            d->layout = computePlotixLayout(st, QFontMetrics(d->fontLabel), QFontMetrics(d->fontCaption));
            paintGridLayer(d->grid, st, d->layout, d->fontLabel, d->fontCaption, d->texts);
        }
        d->gridKey = std::move(key);
    }
    const PlotixLayout &lay = d->layout;
    st.m_strXFormat = QString::asprintf("%%.%df", lay.timeDecimals);
    for (QString &f : st.m_strYFormat)
        f = QString::asprintf("%%.%df", lay.channelDecimals);
    st.m_nLastCh2LabelWidth = lay.lastCh2LabelWidth;
    st.m_rcPlot = lay.plot;
    // The zoom works on these scales: they change only with a usable plot area.
    if (!st.m_rcPlot.isEmpty()) {
        const int L = st.m_nZoom;
        st.m_fXPerPixel = (st.m_fXMax[L] - st.m_fXMin[L]) / st.m_rcPlot.width();
        for (int c = 0; c < kPlotChannels; ++c)
            st.m_fYPerPixel[c] = (st.m_fYMax[c][L] - st.m_fYMin[c][L]) / st.m_rcPlot.height();
    }
    if (d->trace.isNull())
        d->trace = newPlotLayer(st.m_rcScreen);
    paintTraceLayer(d->trace, st, d->scratch, true, d->reference.empty() ? nullptr : &d->reference);
    update(st.m_rcScreen.toQRect());
}

bool Plotix::event(QEvent *e)
{
    if (e->type() == CPostedMessage::kType) {
        const auto *m = static_cast<CPostedMessage *>(e);
        if (m->message() == WM_PLOT_SHOWTEXT) {
            onShowText(unsigned(m->wParam()));
            return true;
        }
        if (m->message() == kWmCommand) {
            onCommand(unsigned(m->wParam() & 0xFFFF));
            return true;
        }
    }
    return QWidget::event(e);
}

void Plotix::paintEvent(QPaintEvent *)
{
    if (d->compose.isNull())
        d->compose = newPlotLayer(d->st.m_rcScreen);
    QPainter p(this);
    if (d->spectrumShown() && !d->spectrumLayer.isNull()) {
        p.drawImage(0, 0, d->spectrumLayer);
        return;
    }
    if (d->dragging) {
        // The last composed frame with the rubber band ORed on top.
        p.drawImage(0, 0, d->compose);
        if (!d->overlay.isNull()) {
            p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
            p.drawImage(0, 0, d->overlay);
        }
        return;
    }
    if (!d->grid.isNull()) {
        composeFrame(d->compose, d->grid, d->trace, d->st.m_rcPlot);
        paintCursors(d->compose, d->st, d->cursors, d->fontLabel);
    }
    p.drawImage(0, 0, d->compose);
}

void Plotix::onShowText(unsigned id)
{
    RefreshDisplay();
    QFont f = d->fontLabel;
    f.setPixelSize(18);
    const QString text = plotixseam::stringTable() ? plotixseam::stringTable()(id) : QString();
    const PlotRect &plot = d->st.m_rcPlot;
    const PlotRect &scr = d->st.m_rcScreen;
    // The text goes on the layer shown now: the grid, or the spectrum.
    QImage &layer = d->spectrumShown() ? d->spectrumLayer : d->grid;
    if (!d->spectrumShown())
        d->gridKey.reset(); // the layer now holds more than its key tells
    QPainter p(&layer);
    p.setFont(f);
    p.setPen(QColor(255, 255, 0));
    const int x = scr.left + (plot.right - plot.left) / 2;
    const int y = scr.top + (plot.bottom - plot.top) / 2 + 10;
    p.drawText(x, y + QFontMetrics(f).ascent(), text);
}
