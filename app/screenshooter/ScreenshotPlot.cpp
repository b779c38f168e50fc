/*
 * Acts on a plot as a mouse would and reports on stderr what came of it. The context menu and the
 * zoom are driven by events sent straight to the widget, so the handlers have run by the time each
 * call returns. The cursors are instead placed by direct calls, after a scan of the channel's
 * records. A zoom counts as done only when the plot's own point count shows a change.
 */
#include "app/screenshooter/ScreenshotPlot.h"

#include "plot/Plotix.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

#include <cmath>
#include <cstdio>
#include <vector>

bool chooseMenuEntry(QWidget *w, const QString &text)
{
    const QPoint at = w->rect().center();
    QContextMenuEvent open(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
    QCoreApplication::sendEvent(w, &open);
    // The handler has to pop the menu up without waiting for it: one that ran exec() would hold
    // sendEvent until the menu closed. Children are listed in the order they were added, so the
    // last menu is the newest if an older one is still there.
    const QList<QMenu *> menus = w->findChildren<QMenu *>(Qt::FindDirectChildrenOnly);
    // Guarded pointer, because triggering the entry may delete the menu before it is closed below.
    QPointer<QMenu> menu = menus.isEmpty() ? nullptr : menus.last();
    if (!menu) {
        std::fprintf(stderr, "axtune_screenshot: %s has no context menu\n", qPrintable(w->objectName()));
        return false;
    }
    QAction *entry = nullptr;
    for (QAction *a : menu->actions())
        if (a->text() == text)
            entry = a;
    if (!entry || !entry->isEnabled()) {
        std::fprintf(stderr, "axtune_screenshot: no menu entry %s\n", qPrintable(text));
        menu->close();
        return false;
    }
    entry->trigger();
    if (menu)
        menu->close();
    return true;
}

namespace {
// Every record of one channel, 1..4.
std::vector<tagMyPoint> records(Plotix *plot, int channel)
{
    const unsigned short n = plot->GetPerScreanPoints();
    std::vector<tagMyPoint> out(n, tagMyPoint{0, 0.0f});
    tagMyPoint *dst[4] = {};
    // Channel 3 fills dst[2] and leaves the other three null. The channel must already be checked
    // to be 1..4, or this writes outside the array.
    dst[channel - 1] = out.data();
    plot->CopyListPoints(dst[0], dst[1], dst[2], dst[3], n);
    return out;
}
} // namespace

bool placeCursorsOnPeak(Plotix *plot, int channel)
{
    if (channel < 1 || channel > 4) {
        std::fprintf(stderr, "axtune_screenshot: no channel %d\n", channel);
        return false;
    }
    const std::vector<tagMyPoint> pts = records(plot, channel);
    int peak = -1;
    // NaN and infinite samples are passed over, and of equal peaks the earliest stays, as only a
    // larger one replaces it.
    for (int k = 0; k < int(pts.size()); ++k)
        if (std::isfinite(pts[k].y) && (peak < 0 || std::fabs(pts[k].y) > std::fabs(pts[peak].y)))
            peak = k;
    if (peak < 0) {
        std::fprintf(stderr, "axtune_screenshot: channel %d has no samples\n", channel);
        return false;
    }
    const float height = std::fabs(pts[peak].y);
    int back = int(pts.size()) - 1;
    // With a peak of -50 this stops at the first later sample between -5 and 5. If none comes,
    // back keeps the last index.
    for (int k = peak + 1; k < int(pts.size()); ++k)
        if (std::isfinite(pts[k].y) && std::fabs(pts[k].y) <= height / 10) {
            back = k;
            break;
        }
    plot->SetCursorPosition(0, float(pts[peak].x));
    plot->SetCursorPosition(1, float(pts[back].x));
    std::fprintf(stderr, "axtune_screenshot: cursor A at point %d, B at point %d\n", pts[peak].x, pts[back].x);
    for (int ch = 1; ch <= 4; ++ch) {
        const PlotixFigures f = plot->GetCursorFigures(ch);
        if (!f.valid)
            continue;
        std::fprintf(stderr,
                     "axtune_screenshot: CH%d A %g B %g dt %g dvalue %g min %g max %g mean %g rms %g\n", ch,
                     double(f.valueA), double(f.valueB), double(f.dt), double(f.dValue), double(f.min),
                     double(f.max), double(f.mean), double(f.rms));
    }
    return true;
}

bool dragZoom(Plotix *plot, const QRectF &fr)
{
    // Fractions become widget pixels: 0.25 of a plot 800 wide is x = 200.
    const QPointF from(fr.left() * plot->width(), fr.top() * plot->height());
    const QPointF to(fr.right() * plot->width(), fr.bottom() * plot->height());
    const int before = plot->ShownPointCount();
    QMouseEvent press(QEvent::MouseButtonPress, from, plot->mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(plot, &press);
    // A move names no button of its own but lists the left one as held; the release below does the
    // reverse.
    QMouseEvent move(QEvent::MouseMove, to, plot->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(plot, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, plot->mapToGlobal(to), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(plot, &release);
    const int first = plot->ShownFirstPoint(), count = plot->ShownPointCount();
    if (count == 0 || count == before) {
        std::fprintf(stderr, "axtune_screenshot: the drag did not zoom\n");
        return false;
    }
    // The range is inclusive: first 100 with count 50 prints 100..149.
    std::fprintf(stderr, "axtune_screenshot: shown points %d..%d\n", first, first + count - 1);
    return true;
}
