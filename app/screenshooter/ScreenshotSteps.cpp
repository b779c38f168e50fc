/*
 * Carries out a list of steps on the window's controls without blocking the event loop. The list
 * is copied into a shared Runner, and step() works through it until a step has to wait; then it
 * sets a timer that calls it again and returns. The timer's closure holds the Runner, which so
 * lives as long as a call is pending. The control is looked up afresh on each call, and done is
 * called once, after the last step or at the first failure.
 */
#include "app/screenshooter/ScreenshotSteps.h"

#include "app/screenshooter/ScreenshotPlot.h"
#include "plot/Plotix.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Each name is searched at any depth below the previous match, so a path may leave out the levels
// between. Once a name is not found the result stays null; a path of slashes alone gives root.
QWidget *find(QWidget *root, const QString &path)
{
    QWidget *w = root;
    for (const QString &name : path.split(u'/', Qt::SkipEmptyParts)) {
        w = w ? w->findChild<QWidget *>(name) : nullptr;
    }
    return w;
}

QString textOf(QWidget *w)
{
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    // A cell that was never filled has no item and counts as empty text.
    if (auto *t = qobject_cast<QTableWidget *>(w))
        return t->item(0, 0) ? t->item(0, 0)->text() : QString();
    // Other kinds of widget read as empty, so waiting for a text on them ends in the time limit.
    return QString();
}

bool set(QWidget *w, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        // setText emits textChanged but neither textEdited nor editingFinished, so a window that
        // acts on those two does not notice this step.
        e->setText(text);
        return true;
    }
    if (auto *c = qobject_cast<QComboBox *>(w)) {
        // The match is exact and case-sensitive, and an editable box too takes only texts from its
        // list.
        const int i = c->findText(text);
        if (i < 0)
            return false;
        c->setCurrentIndex(i);
        return true;
    }
    if (auto *t = qobject_cast<QTabWidget *>(w)) {
        for (int i = 0; i < t->count(); ++i)
            if (t->tabText(i) == text) {
                t->setCurrentIndex(i);
                return true;
            }
    }
    return false;
}

// Moves the child window that holds w to the view's top-left corner and
// resizes it to "WxH" pixels.
bool resizeWindow(QWidget *w, const QString &size)
{
    const QStringList wh = size.split(u'x');
    bool okW = false, okH = false;
    const int width = wh.size() == 2 ? wh[0].toInt(&okW) : 0, height = wh.size() == 2 ? wh[1].toInt(&okH) : 0;
    QWidget *sub = w;
    // The search starts at w itself, so the path may also name the child window directly.
    while (sub && !qobject_cast<QMdiSubWindow *>(sub))
        sub = sub->parentWidget();
    if (!okW || !okH || width <= 0 || height <= 0 || !sub) {
        std::fprintf(stderr, "axtune_screenshot: cannot resize to %s\n", qPrintable(size));
        return false;
    }
    sub->move(0, 0);
    sub->resize(width, height);
    return true;
}

// Presses w with the left mouse button and keeps it down, as a hand that
// holds a jog button.
void hold(QWidget *w)
{
    // The hand's click gives the button the focus first, as on a screen.
    w->setFocus(Qt::MouseFocusReason);
    const QPointF at = QRectF(w->rect()).center();
    // No release follows, so the button is still down during the later steps and in the picture.
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}

// "X0,Y0,X1,Y1", each a fraction 0..1.
bool parseCorners(const QString &text, QRectF *out)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return false;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toDouble(&ok);
        if (!ok || !(v[i] >= 0 && v[i] <= 1))
            return false;
    }
    *out = QRectF(QPointF(v[0], v[1]), QPointF(v[2], v[3]));
    return true;
}

// The steps on a plot and the picture; false when it could not be done.
bool act(QWidget *root, QWidget *w, const ScreenshotStep &s)
{
    // Comes before the plot check because w is the main window here and path is a file name. Menu
    // is also handled ahead of it, so it works on widgets that are not plots.
    if (s.kind == ScreenshotStep::Shot) {
        if (root->grab().save(s.path))
            return true;
        std::fprintf(stderr, "axtune_screenshot: cannot write %s\n", qPrintable(s.path));
        return false;
    }
    if (s.kind == ScreenshotStep::Menu)
        return chooseMenuEntry(w, s.text);
    auto *plot = qobject_cast<Plotix *>(w);
    if (!plot) {
        std::fprintf(stderr, "axtune_screenshot: %s is no plot\n", qPrintable(s.path));
        return false;
    }
    if (s.kind == ScreenshotStep::Cursors)
        return placeCursorsOnPeak(plot, s.text.toInt());
    QRectF corners;
    if (!parseCorners(s.text, &corners)) {
        std::fprintf(stderr, "axtune_screenshot: bad corners %s\n", qPrintable(s.text));
        return false;
    }
    return dragZoom(plot, corners);
}

// State kept between the timer calls. root is not owned and must outlive the run.
struct Runner {
    QWidget *root;
    QList<ScreenshotStep> steps;
    std::function<void(bool)> done;
    // Moves on only when a step is finished, so a call after a wait takes up the same step again.
    int next = 0;
    // Invalid unless the current step is waiting; Pause also uses this to tell its first pass from
    // its second.
    QElapsedTimer waiting;
};

void step(const std::shared_ptr<Runner> &r)
{
    while (r->next < r->steps.size()) {
        const ScreenshotStep &s = r->steps[r->next];
        // Only the text or the enabled state is waited for: a control that does not exist yet
        // fails the run at once.
        QWidget *w = s.kind == ScreenshotStep::Shot ? r->root : find(r->root, s.path);
        if (!w) {
            std::fprintf(stderr, "axtune_screenshot: no control %s\n", qPrintable(s.path));
            r->done(false);
            return;
        }
        const bool waits = (s.kind == ScreenshotStep::Wait && textOf(w) != s.text) ||
                           (s.kind == ScreenshotStep::Enabled && !w->isEnabled());
        if (waits) {
            // Started at the first unsuccessful look, so the limit covers this step alone, not the
            // time since the run began.
            if (!r->waiting.isValid())
                r->waiting.start();
            if (r->waiting.elapsed() > (s.kind == ScreenshotStep::Enabled ? 180000 : 60000)) {
                std::fprintf(stderr, "axtune_screenshot: %s never %s\n", qPrintable(s.path),
                             qPrintable(s.kind == ScreenshotStep::Enabled ? QStringLiteral("became usable")
                                                                           : QStringLiteral("showed ") + s.text));
                r->done(false);
                return;
            }
            QTimer::singleShot(50, [r] { step(r); });
            return;
        }
        // The first pass starts the clock and leaves; the timer's pass finds it valid and goes on.
        // "500" resumes after 500 ms, while a negative number or no number gives 0 and resumes on
        // the next turn of the loop.
        if (s.kind == ScreenshotStep::Pause && !r->waiting.isValid()) {
            r->waiting.start();
            QTimer::singleShot(std::max(0, s.text.toInt()), [r] { step(r); });
            return;
        }
        // Without this a Pause after a wait would be skipped, and a second wait would inherit the
        // time already spent.
        r->waiting.invalidate();
        if (s.kind == ScreenshotStep::Set && !set(w, s.text)) {
            std::fprintf(stderr, "axtune_screenshot: cannot set %s to %s\n", qPrintable(s.path),
                         qPrintable(s.text));
            r->done(false);
            return;
        }
        if (s.kind == ScreenshotStep::Resize && !resizeWindow(w, s.text)) {
            r->done(false);
            return;
        }
        if (s.kind == ScreenshotStep::Hold)
            hold(w);
        if (s.kind == ScreenshotStep::Click) {
            auto *b = qobject_cast<QAbstractButton *>(w);
            if (!b) {
                std::fprintf(stderr, "axtune_screenshot: %s is no button\n", qPrintable(s.path));
                r->done(false);
                return;
            }
            // click() does nothing on a disabled button and the step still counts as done, so a
            // button that is not ready needs an Enabled step first.
            b->click();
        }
        // Relies on the enum's order: Menu and the kinds after it belong to act().
        if (s.kind >= ScreenshotStep::Menu && !act(r->root, w, s)) {
            r->done(false);
            return;
        }
        ++r->next;
    }
    r->done(true);
}

} // namespace

bool parseScreenshotStep(ScreenshotStep::Kind kind, const QString &arg, ScreenshotStep *out)
{
    ScreenshotStep s{kind, arg, QString()};
    // These kinds take the whole argument as path, so a picture's file name may contain '='.
    if (kind != ScreenshotStep::Click && kind != ScreenshotStep::Enabled && kind != ScreenshotStep::Shot &&
        kind != ScreenshotStep::Hold) {
        // The first '=' divides: "148/1035=a=b" gives path "148/1035" and text "a=b". Below 1
        // means no '=' or nothing before it; an empty text is allowed.
        const qsizetype eq = arg.indexOf(u'=');
        if (eq < 1)
            return false;
        s.path = arg.left(eq);
        s.text = arg.mid(eq + 1);
    }
    if (s.path.isEmpty())
        return false;
    *out = s;
    return true;
}

void runScreenshotSteps(QWidget *root, const QList<ScreenshotStep> &steps,
                        std::function<void(bool)> done)
{
    auto r = std::make_shared<Runner>();
    r->root = root;
    r->steps = steps;
    r->done = std::move(done);
    // Even the first step waits for the event loop, so done cannot run before this returns. A done
    // that calls quit() depends on that, since quit() has no effect before exec().
    QTimer::singleShot(0, [r] { step(r); });
}
