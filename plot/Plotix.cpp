#include "plot/Plotix.h"

#include "plot/PlotixPrivate.h"
#include "plot/PlotixSizeDialog.h"
#include "common/PostedMessage.h"

#include <QColorDialog>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QSaveFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Menu commands of the control, as the owner may also send them
// (WM_COMMAND, command id in the low word of wParam).
constexpr unsigned kWmCommand = 0x0111;
constexpr unsigned kCmdColorBack = 1025;
constexpr unsigned kCmdColorCh1 = 1026;
constexpr unsigned kCmdCursorA = 1030; // show or hide cursor A; B is the next one
constexpr unsigned kCmdKeepReference = 1032;
constexpr unsigned kCmdClearReference = 1033;
constexpr unsigned kCmdExportPicture = 1034;
constexpr unsigned kCmdExportRange = 1035;
constexpr int kSnap = 10; // pixels within which a corner snaps onto the plot's side

PlotixDialogs &dialogs()
{
    static PlotixDialogs d;
    return d;
}

std::function<QString(unsigned)> &stringTable()
{
    static std::function<QString(unsigned)> t;
    return t;
}

void messageBox(QWidget *parent, const QString &text, const QString &caption,
                QMessageBox::Icon icon = QMessageBox::NoIcon)
{
    if (dialogs().messageBox) {
        dialogs().messageBox(parent, text, caption, icon);
        return;
    }
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

QString saveFileName(QWidget *parent, const QString &title, const QString &filter, const QString &suffix)
{
    if (dialogs().saveFileName)
        return dialogs().saveFileName(parent, title, filter, suffix);
    QFileDialog dlg(parent, title, QString(), filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(suffix);
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                             : QString();
}

std::optional<QColor> chooseColor(QWidget *parent, const QColor &preset)
{
    if (dialogs().chooseColor)
        return dialogs().chooseColor(parent, preset);
    const QColor c = QColorDialog::getColor(preset, parent);
    return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
}

std::optional<QSize> pictureSize(QWidget *parent, const QSize &preset)
{
    if (dialogs().pictureSize)
        return dialogs().pictureSize(parent, preset);
    PlotixSizeDialog dlg(preset, parent);
    return dlg.exec() == QDialog::Accepted ? std::optional<QSize>(dlg.chosenSize()) : std::nullopt;
}

QFont plotFont(int pixelSize)
{
    // The plot's own face; where it is not installed, fontconfig hands over the
    // system sans serif.
    QFont f(QStringLiteral("Microsoft Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Light);
    return f;
}

std::intptr_t colorRef(QRgb c)
{
    return std::intptr_t(qRed(c)) | std::intptr_t(qGreen(c)) << 8 | std::intptr_t(qBlue(c)) << 16;
}

// Whether the grid drawing of this display rectangle overwrites every pixel
// of the layer.
bool coversLayer(const PlotRect &screen, const QImage &layer)
{
    return screen.left <= 0 && screen.top <= 0 && screen.right >= layer.width() &&
           screen.bottom >= layer.height();
}

} // namespace

Plotix::Plotix(QWidget *parent) : QWidget(parent), d(std::make_unique<PlotixPrivate>())
{
    d->fontLabel = plotFont(14);
    d->fontCaption = plotFont(14);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

Plotix::~Plotix() = default;

void Plotix::setDialogs(PlotixDialogs dlg) { dialogs() = std::move(dlg); }

void Plotix::setStringTable(std::function<QString(unsigned)> table) { stringTable() = std::move(table); }

void Plotix::ShowScreanRect(QRect rc)
{
    // QRect's right and bottom are inclusive; one past them is counted in
    // 64 bits, as QRect's own width may not fit an int.
    d->st.m_rcScreen = PlotRect::bounded(rc.left(), rc.top(), qint64(rc.right()) + 1, qint64(rc.bottom()) + 1);
}

void Plotix::ShowScreanRect(unsigned left, unsigned top, unsigned right, unsigned bottom)
{
    // The numbers are window coordinates: above INT_MAX they are negative.
    d->st.m_rcScreen = PlotRect::bounded(int(left), int(top), int(right), int(bottom));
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
    messageBox(this, QStringLiteral("CreateDrawBuffer() ERROR"), QStringLiteral("ERROR"),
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

void Plotix::mousePressEvent(QMouseEvent *e)
{
    // Mouse events stay here (accepted), so the press keeps the mouse on the
    // plot for the drag; the default handling would hand them to the parent.
    if (e->button() != Qt::LeftButton)
        return;
    const PlotRect &plot = d->st.m_rcPlot;
    QPoint p = e->position().toPoint();
    // Ctrl places cursor A, Shift cursor B; the held button drags it.
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (plot.contains(p) && (mods & (Qt::ControlModifier | Qt::ShiftModifier))) {
        d->cursorDrag = (mods & Qt::ControlModifier) ? 0 : 1;
        moveCursorTo(d->cursorDrag, p.x());
        return;
    }
    if (plot.contains(p)) {
        if (p.x() - plot.left < kSnap)
            p.setX(plot.left);
        d->dragStart = p;
        d->savedCursor = cursor();
        d->cursorSaved = true;
        setCursor(Qt::CrossCursor);
        d->dragging = true;
    } else {
        d->dragStart = QPoint(plot.left, plot.top);
    }
}

void Plotix::mouseMoveEvent(QMouseEvent *e)
{
    if (!(e->buttons() & Qt::LeftButton))
        return;
    const PlotRect &plot = d->st.m_rcPlot;
    QPoint p = e->position().toPoint();
    if (d->cursorDrag >= 0) {
        moveCursorTo(d->cursorDrag, std::max(plot.left, std::min(p.x(), plot.right - 1)));
        return;
    }
    if (plot.contains(p)) {
        if (plot.right - p.x() < kSnap)
            p.setX(plot.right);
        d->dragEnd = p;
    } else {
        // Outside the plot each coordinate clamps to the side it passed.
        if (p.x() < plot.left)
            d->dragEnd.setX(plot.left);
        else if (p.x() >= plot.right)
            d->dragEnd.setX(plot.right);
        if (p.y() < plot.top)
            d->dragEnd.setY(plot.top);
        else if (p.y() >= plot.bottom)
            d->dragEnd.setY(plot.bottom);
    }
    if (d->overlay.isNull())
        d->overlay = newPlotLayer(d->st.m_rcScreen);
    paintDragRect(d->overlay, d->st.m_rcScreen, d->dragStart, d->dragEnd);
    update(d->st.m_rcScreen.toQRect());
}

void Plotix::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        leftRelease(e->position().toPoint());
    } else if (e->button() == Qt::MiddleButton) {
        messageBox(this, QStringLiteral("OnMButtonUp is OK!"),
                   QGuiApplication::applicationDisplayName());
    }
}

void Plotix::leftRelease(QPoint p)
{
    if (d->cursorDrag >= 0) {
        // A cursor was placed or dragged: no zoom.
        d->cursorDrag = -1;
        postMessage(parentWidget(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
        return;
    }
    if (d->cursorSaved) {
        setCursor(d->savedCursor);
        d->cursorSaved = false;
    }
    const PlotRect &plot = d->st.m_rcPlot;
    if (plot.contains(p)) {
        if (plot.right - p.x() < kSnap)
            p.setX(plot.right);
        d->dragEnd = p;
        const PlotRect r = PlotRect::spanned(d->dragStart, p);
        if (r.width() > 5 && r.height() > 5) {
            zoomIn(r.left, r.top, r.right, r.bottom);
        } else if (d->st.m_nZoom >= 1) {
            // A click steps back out one level.
            --d->st.m_nZoom;
            RefreshDisplay();
        }
    }
    d->dragging = false;
    // The rubber band leaves the screen with the next paint in every case.
    update(d->st.m_rcScreen.toQRect());
    // The owner reacts as to a click on its caption (activation).
    postMessage(parentWidget(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

namespace {

// Whether v, truncated toward zero, is an int.
bool truncFitsInt(double v) { return v > double(INT_MIN) - 1.0 && v < double(INT_MAX) + 1.0; }

} // namespace

void Plotix::zoomIn(int left, int top, int right, int bottom)
{
    PlotixState &st = d->st;
    const int L = st.m_nZoom;
    if (L >= kMaxZoom) {
        limitMessage();
        return;
    }
    const int N = L + 1;
    const float s = st.m_fPointScale;
    const PlotRect &plot = st.m_rcPlot;
    const float start = st.m_fXMin[L] + (left - plot.left) * st.m_fXPerPixel;
    const float end = st.m_fXMin[L] + (right - plot.left) * st.m_fXPerPixel;
    const float c1minUnheld = st.m_fYMin[0][L] + (plot.bottom - bottom) * st.m_fYPerPixel[0];
    const float c1maxUnheld = st.m_fYMin[0][L] + (plot.bottom - top) * st.m_fYPerPixel[0];
    // Channel 1's new bounds as the range limit keeps them: a rectangle
    // beyond the limit (through the scale of the last refresh) would give
    // an empty range there.
    const float c1min = rangeValue(c1minUnheld), c1max = rangeValue(c1maxUnheld);
    // The zoomed time span is a whole multiple of 10 real units. The count
    // of tens is kept in double: on a wild scale it is beyond any int.
    const float realStart = start * s;
    const float tspan = (end * s - realStart) * 0.1f;
    const double t = std::isfinite(tspan) ? std::trunc(double(tspan)) : 0.0;
    const double realEnd = double(realStart) + 10.0 * t;
    // The time axis keeps whole numbers: a real range beyond int cannot be
    // labelled, so that zoom is refused like one shorter than 10 units.
    const bool timeOk = std::isfinite(realStart) && double(realStart) < realEnd &&
                        truncFitsInt(realStart) && truncFitsInt(realEnd);
    // The new window in points. On a vast real scale a few tens of real
    // units are less than a float's step at the window start, so the window
    // could round to nothing: it must keep the current one's direction and
    // some width.
    const float windowStart = rangeValue(start), windowEnd = rangeValue(realEnd / s);
    const bool windowOk = windowStart != windowEnd &&
                          (windowEnd > windowStart) == (st.m_fXMax[L] > st.m_fXMin[L]);
    if (!(timeOk && windowOk && std::isfinite(c1minUnheld) && std::isfinite(c1maxUnheld) && c1min < c1max)) {
        limitMessage();
        return;
    }
    st.m_nZoom = N;
    // Channels 2..4 follow channel 1's new bounds. Worked out in double and
    // held at the range limit: a ratio to a bound near zero may be vast.
    const double oldMin = st.m_fYMin[0][L], oldMax = st.m_fYMax[0][L];
    const double oldSpan = oldMax - oldMin;
    for (int c = 1; c < kPlotChannels; ++c) {
        const double min = st.m_fYMin[c][L], max = st.m_fYMax[c][L];
        double newMin = min, newMax = max;
        if (oldMin != 0 && oldMax != 0) {
            newMax = max * (c1max / oldMax);
            newMin = min * (c1min / oldMin);
        } else if (oldSpan != 0) {
            // No ratio to a zero bound: keep the same relative position.
            newMin = min + (c1min - oldMin) / oldSpan * (max - min);
            newMax = min + (c1max - oldMin) / oldSpan * (max - min);
        }
        st.m_fYMin[c][N] = rangeValue(newMin);
        st.m_fYMax[c][N] = rangeValue(newMax);
    }
    st.m_fXMin[N] = windowStart;
    st.m_fXMax[N] = windowEnd;
    st.setXRealRange(int(std::trunc(realStart)), int(std::trunc(realEnd)));
    st.setRange(0, c1min, c1max);
    RefreshDisplay();
}

void Plotix::limitMessage()
{
    messageBox(this, QStringLiteral("It has been enlarged to the limit."), QStringLiteral("Max"));
    RefreshDisplay();
}

void Plotix::contextMenuEvent(QContextMenuEvent *e)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (unsigned ch = 1; ch <= 4; ++ch) {
        const unsigned id = kCmdColorCh1 + ch - 1;
        menu->addAction(QStringLiteral("Color CHN%1").arg(ch), this, [this, id] { onCommand(id); });
    }
    menu->addSeparator();
    for (int k = 0; k < 2; ++k) {
        QAction *a = menu->addAction(k == 0 ? QStringLiteral("光标 A") : QStringLiteral("光标 B"), this,
                                     [this, k] { onCommand(kCmdCursorA + unsigned(k)); });
        a->setCheckable(true);
        a->setChecked(d->cursors.shown[k]);
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("保留为参考"), this, [this] { onCommand(kCmdKeepReference); });
    menu->addAction(QStringLiteral("清除参考"), this, [this] { onCommand(kCmdClearReference); })
        ->setEnabled(HasReference());
    menu->addSeparator();
    menu->addAction(QStringLiteral("导出图片..."), this, [this] { onCommand(kCmdExportPicture); });
    menu->addAction(QStringLiteral("导出显示范围..."), this, [this] { onCommand(kCmdExportRange); });
    menu->popup(e->globalPos());
}

void Plotix::onCommand(unsigned id)
{
    // Preset colours per command; not the current colour.
    static const QRgb presets[] = {qRgb(255, 0, 0), qRgb(196, 8, 21), qRgb(0, 64, 0),
                                   qRgb(128, 0, 255), qRgb(0, 0, 255)};
    if (id == kCmdExportPicture) {
        const QString path = saveFileName(this, QStringLiteral("导出图片"), QStringLiteral("PNG (*.png)"),
                                          QStringLiteral("png"));
        if (path.isEmpty())
            return;
        const std::optional<QSize> size = pictureSize(this, GetPicture().size());
        if (size && !SavePicture(path, *size))
            messageBox(this, QStringLiteral("无法保存图片%1，原有的文件保持不变。").arg(path),
                       QStringLiteral("导出图片"), QMessageBox::Warning);
        return;
    }
    if (id == kCmdExportRange) {
        emit rangeExportRequested();
        return;
    }
    if (id == kCmdKeepReference) {
        KeepAsReference();
        return;
    }
    if (id == kCmdClearReference) {
        ClearReference();
        return;
    }
    if (id == kCmdCursorA || id == kCmdCursorA + 1) {
        const int k = int(id - kCmdCursorA);
        ShowCursor(k, !d->cursors.shown[k]);
        return;
    }
    if (id < kCmdColorBack || id > kCmdColorCh1 + 3)
        return;
    const unsigned k = id - kCmdColorBack;
    const std::optional<QColor> c = chooseColor(this, QColor::fromRgb(presets[k]));
    if (!c)
        return;
    const QRgb rgb = c->rgb();
    if (k == 0)
        d->st.m_crPlotBack = rgb;
    else
        d->st.m_crChannel[k - 1] = rgb;
    RefreshDisplay();
    if (k > 0)
        postMessage(parentWidget(), WM_CHANNEL_COLOR, k, colorRef(rgb));
}

void Plotix::moveCursorTo(int k, int px)
{
    // The middle of the pixel column, so the line is drawn where the click was.
    const PlotixState &st = d->st;
    SetCursorPosition(k, st.m_fXMin[st.m_nZoom] + (float(px - st.m_rcPlot.left) + 0.5f) * st.m_fXPerPixel);
}

void Plotix::SetCursorPosition(int k, float x)
{
    if (k < 0 || k > 1)
        return;
    d->cursors.x[k] = rangeValue(x);
    d->cursors.placed[k] = true;
    d->cursors.shown[k] = true;
    update(d->st.m_rcScreen.toQRect());
}

float Plotix::GetCursorPosition(int k) const { return k < 0 || k > 1 ? 0.0f : d->cursors.x[k]; }

void Plotix::ShowCursor(int k, bool show)
{
    if (k < 0 || k > 1)
        return;
    CursorState &c = d->cursors;
    if (show && !c.placed[k]) {
        // First shown: a third (A) or two thirds (B) across the shown window.
        const int L = d->st.m_nZoom;
        const float lo = d->st.m_fXMin[L], hi = d->st.m_fXMax[L];
        c.x[k] = rangeValue(lo + (hi - lo) * (k == 0 ? 1.0f / 3 : 2.0f / 3));
        c.placed[k] = true;
    }
    c.shown[k] = show;
    update(d->st.m_rcScreen.toQRect());
}

bool Plotix::IsCursorShown(int k) const { return k >= 0 && k <= 1 && d->cursors.shown[k]; }

QImage Plotix::GetPicture(QSize size)
{
    const PlotixState &st = d->st;
    if (d->grid.isNull())
        RefreshDisplay();
    QImage frame(d->grid.size(), d->grid.format());
    composeFrame(frame, d->grid, d->trace, st.m_rcPlot);
    paintCursors(frame, st, d->cursors, d->fontLabel);
    // The display rectangle's part of the layers (they start at the origin).
    const QRect shown = st.m_rcScreen.toQRect() & frame.rect();
    QImage out = frame.copy(shown);
    if (size.isValid() && !size.isEmpty() && size != out.size())
        out = out.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return out;
}

bool Plotix::SavePicture(QString path, QSize size)
{
    const QImage img = GetPicture(size);
    if (img.isNull())
        return false;
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && img.save(&f, "PNG") && f.commit();
}

namespace {

// Records first..last of n inside the window lo..hi (either order), as a
// first index and a count.
std::pair<int, int> shownRecords(float lo, float hi, int n)
{
    if (hi < lo)
        std::swap(lo, hi);
    const double first = std::max(0.0, std::ceil(double(lo)));
    const double last = std::min(double(n) - 1, std::floor(double(hi)));
    if (!(first <= last))
        return {0, 0};
    return {int(first), int(last - first) + 1};
}

} // namespace

int Plotix::ShownFirstPoint() const
{
    const int L = d->st.m_nZoom;
    return shownRecords(d->st.m_fXMin[L], d->st.m_fXMax[L], d->st.m_nPoints).first;
}

int Plotix::ShownPointCount() const
{
    const int L = d->st.m_nZoom;
    return shownRecords(d->st.m_fXMin[L], d->st.m_fXMax[L], d->st.m_nPoints).second;
}

void Plotix::KeepAsReference()
{
    const PlotixState &st = d->st;
    for (int c = 0; c < kPlotChannels; ++c) {
        std::vector<tagMyPoint> &v = d->reference.pts[c];
        v.clear();
        if (st.isDrawn(c))
            v.assign(st.m_pPoints[c].get(), st.m_pPoints[c].get() + st.m_nPoints);
    }
    RefreshDisplay();
}

void Plotix::ClearReference()
{
    d->reference = PlotixReference();
    RefreshDisplay();
}

bool Plotix::HasReference() const { return !d->reference.empty(); }

void Plotix::FitReference()
{
    for (int c = 0; c < kPlotChannels; ++c)
        for (const tagMyPoint &p : d->reference.pts[c])
            d->st.autoRange(c, p.y);
}

PlotixFigures Plotix::GetCursorFigures(int channel) const
{
    if (channel < 1 || channel > kPlotChannels)
        return {};
    const PlotixState &st = d->st;
    return cursorFigures(st.m_pPoints[channel - 1].get(), st.m_nPoints, d->cursors.x[0], d->cursors.x[1],
                         st.m_fPointScale);
}

void Plotix::onShowText(unsigned id)
{
    RefreshDisplay();
    QFont f = d->fontLabel;
    f.setPixelSize(18);
    const QString text = stringTable() ? stringTable()(id) : QString();
    const PlotRect &plot = d->st.m_rcPlot;
    const PlotRect &scr = d->st.m_rcScreen;
    d->gridKey.reset(); // the layer now holds more than its key tells
    QPainter p(&d->grid);
    p.setFont(f);
    p.setPen(QColor(255, 255, 0));
    const int x = scr.left + (plot.right - plot.left) / 2;
    const int y = scr.top + (plot.bottom - plot.top) / 2 + 10;
    p.drawText(x, y + QFontMetrics(f).ascent(), text);
}
