// Plotix mouse, zoom and context menu: a dragged rectangle zooms in one
// level, a click steps back out, Ctrl/Shift+click places a measuring cursor;
// the menu (also reachable as WM_COMMAND from the owner) recolours the
// channels, shows the cursors, keeps or clears the reference run, exports
// and switches between the time view and the spectrum.

#include "plot/Plotix.h"

#include "plot/PlotixDialogSeam.h"
#include "plot/PlotixPrivate.h"
#include "common/PostedMessage.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>
#include <climits>
#include <cmath>

using plotixseam::chooseColor;
using plotixseam::messageBox;
using plotixseam::pictureSize;
using plotixseam::saveFileName;

namespace {

// Menu commands of the control; the owner may send the same ids as
// WM_COMMAND (see Plotix::event).
constexpr unsigned kCmdColorBack = 1025;
constexpr unsigned kCmdColorCh1 = 1026;
constexpr unsigned kCmdCursorA = 1030; // show or hide cursor A; B is the next one
constexpr unsigned kCmdKeepReference = 1032;
constexpr unsigned kCmdClearReference = 1033;
constexpr unsigned kCmdExportPicture = 1034;
constexpr unsigned kCmdExportRange = 1035;
constexpr unsigned kCmdSpectrum = 1036; // the spectrum view on or off
constexpr int kSnap = 10; // pixels within which a corner snaps onto the plot's side

// The colour as the owner's WM_CHANNEL_COLOR carries it: red in the low byte.
std::intptr_t colorRef(QRgb c)
{
    return std::intptr_t(qRed(c)) | std::intptr_t(qGreen(c)) << 8 | std::intptr_t(qBlue(c)) << 16;
}

// Whether v, truncated toward zero, is an int.
bool truncFitsInt(double v) { return v > double(INT_MIN) - 1.0 && v < double(INT_MAX) + 1.0; }

} // namespace

void Plotix::mousePressEvent(QMouseEvent *e)
{
    // Mouse events stay here (accepted), so the press keeps the mouse on the
    // plot for the drag; the default handling would hand them to the parent.
    // The spectrum view has no zoom nor cursors of its own, and the time
    // view's must stay as they are while it is hidden.
    if (e->button() != Qt::LeftButton || d->spectrumShown())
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
    if (!(e->buttons() & Qt::LeftButton) || d->spectrumShown())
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
    if (d->cursorDrag >= 0 || d->spectrumShown()) {
        // A cursor was placed or dragged, or the spectrum is shown: no zoom.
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
        QAction *a = menu->addAction(k == 0 ? tr("光标 A") : tr("光标 B"), this,
                                     [this, k] { onCommand(kCmdCursorA + unsigned(k)); });
        a->setCheckable(true);
        a->setChecked(d->cursors.shown[k]);
    }
    menu->addSeparator();
    menu->addAction(tr("保留为参考"), this, [this] { onCommand(kCmdKeepReference); });
    menu->addAction(tr("清除参考"), this, [this] { onCommand(kCmdClearReference); })
        ->setEnabled(HasReference());
    menu->addSeparator();
    menu->addAction(tr("导出图片..."), this, [this] { onCommand(kCmdExportPicture); });
    menu->addAction(tr("导出显示范围..."), this, [this] { onCommand(kCmdExportRange); });
    menu->addSeparator();
    QAction *spectrum = menu->addAction(tr("频谱"), this, [this] { onCommand(kCmdSpectrum); });
    spectrum->setCheckable(true);
    spectrum->setChecked(d->spectrumShown());
    menu->popup(e->globalPos());
}

void Plotix::onCommand(unsigned id)
{
    // Preset colours per command; not the current colour.
    static const QRgb presets[] = {qRgb(255, 0, 0), qRgb(196, 8, 21), qRgb(0, 64, 0),
                                   qRgb(128, 0, 255), qRgb(0, 0, 255)};
    if (id == kCmdExportPicture) {
        const QString path =
            saveFileName(this, tr("导出图片"), QStringLiteral("PNG (*.png)"), QStringLiteral("png"));
        if (path.isEmpty())
            return;
        const std::optional<QSize> size = pictureSize(this, GetPicture().size());
        if (size && !SavePicture(path, *size))
            messageBox(this, tr("无法保存图片%1，原有的文件保持不变。").arg(path), tr("导出图片"),
                       QMessageBox::Warning);
        return;
    }
    if (id == kCmdExportRange) {
        emit rangeExportRequested();
        return;
    }
    if (id == kCmdSpectrum) {
        ShowSpectrum(!d->spectrumShown());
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

