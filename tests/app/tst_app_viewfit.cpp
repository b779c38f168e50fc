// Small screens: every button and edit of every child window, and the
// window's title bar, can be brought into sight with the view's scroll bars,
// on a real main frame of a laptop's size.
#include "AppFixture.h"

#include "app/CAxtuneView.h"
#include "ui/CChildDialog.h"
#include "link/CPortSource.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

// What a user works with: buttons (push, check, radio, tool) and edits.
bool isControl(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w)
           || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QComboBox *>(w)
           || qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w);
}

QString describe(const QWidget *w)
{
    QString text;
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        text = b->text();
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text);
}

// The part of w's rectangle that its ancestors up to the viewport leave
// uncovered, in viewport coordinates (a control placed past its dialog's
// edge is cut off there as much as by the view's edge).
QRect shownPart(const QWidget *w, const QWidget *viewport)
{
    QRect shown(w->mapTo(viewport, QPoint(0, 0)), w->size());
    for (const QWidget *p = w->parentWidget(); p && p != viewport; p = p->parentWidget())
        shown &= QRect(p->mapTo(viewport, QPoint(0, 0)), p->size());
    return shown & viewport->rect();
}

// Moves one scroll bar so that [lo, hi) of the viewport's axis of length
// `extent` comes into sight, as far as its range allows. A bar the user
// cannot see cannot be used: then nothing moves.
void scrollAxis(QScrollBar *bar, int lo, int hi, int extent)
{
    int delta = 0;
    if (hi > extent)
        delta = hi - extent;
    if (lo - delta < 0)
        delta = lo;
    if (delta != 0 && bar->isVisible())
        bar->setValue(bar->value() + delta);
}

// Scrolls the view to bring `target` (a rectangle of `w`) into sight and
// tells whether all of it is shown then.
bool scrollIntoSight(QMdiArea *view, const QWidget *w, const QRect &target)
{
    QWidget *vp = view->viewport();
    for (int pass = 0; pass < 2; ++pass) {
        const QRect r(w->mapTo(vp, target.topLeft()), target.size());
        scrollAxis(view->horizontalScrollBar(), r.left(), r.right() + 1, vp->width());
        scrollAxis(view->verticalScrollBar(), r.top(), r.bottom() + 1, vp->height());
    }
    const QRect r(w->mapTo(vp, target.topLeft()), target.size());
    return (shownPart(w, vp) & r) == r;
}

struct Window {
    int command;
    int boxes; // message boxes it shows on opening here (no database, no port)
};

} // namespace

class TestViewFit : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void everyControlCanBeScrolledIntoSight_data();
    void everyControlCanBeScrolledIntoSight();
    void scrollBarsGoWithTheWindow();

private:
    // Sizes the frame so that its view (or, with `whole`, the frame itself,
    // as a maximised window on that screen) is `size`.
    void sizeFrame(const QSize &size, bool whole);
    // The controls of dlg that cannot be brought into sight, with the tab
    // pages' own controls checked on each page in turn.
    QStringList unreachable(CChildDialog *dlg, int *checked);

    std::unique_ptr<AppFixture> m_app;
};

void TestViewFit::init()
{
    CPortSource::setSystemReader([] { return std::optional<QStringList>(QStringList()); });
    m_app = std::make_unique<AppFixture>();
    QVERIFY(m_app->started());
}

void TestViewFit::cleanup()
{
    const QStringList unexpected = m_app->dialogs.reset();
    m_app.reset();
    CPortSource::setSystemReader(nullptr);
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u'\n')));
}

void TestViewFit::sizeFrame(const QSize &size, bool whole)
{
    CMainFrame *f = m_app->mainFrame();
    f->showNormal();
    QMdiArea *view = m_app->view();
    QSize frameSize = size;
    if (!whole) {
        QTRY_VERIFY(view->size().isValid());
        frameSize += f->size() - view->size();
    }
    f->resize(frameSize);
    QTRY_COMPARE(f->size(), frameSize);
    if (!whole)
        QTRY_COMPARE(view->size(), size);
}

QStringList TestViewFit::unreachable(CChildDialog *dlg, int *checked)
{
    QMdiArea *view = m_app->view();
    QMdiSubWindow *frame = dlg->subWindow();
    QStringList missed;
    // The title bar (with the close box): everything of the sub-window above
    // the dialog.
    const QRect titleBar(0, 0, frame->width(), dlg->geometry().top());
    if (titleBar.height() <= 0 || !scrollIntoSight(view, frame, titleBar))
        missed << QStringLiteral("the title bar");

    auto checkShown = [&] {
        for (QWidget *w : dlg->findChildren<QWidget *>()) {
            if (!isControl(w) || !w->isVisibleTo(dlg))
                continue;
            // The line edit of an editable combo box or a spin box is the box.
            if (qobject_cast<QComboBox *>(w->parentWidget())
                || qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
                continue;
            const QString name = describe(w);
            ++*checked;
            if (!scrollIntoSight(view, w, w->rect()) && !missed.contains(name))
                missed << name;
        }
    };
    checkShown();
    for (QTabWidget *tabs : dlg->findChildren<QTabWidget *>()) {
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            checkShown();
        }
        tabs->setCurrentIndex(shown);
    }
    return missed;
}

void TestViewFit::everyControlCanBeScrolledIntoSight_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("whole"); // size is the frame's, not the view's

    // The parameter window reports the missing drive database and the closed
    // port; the alarm window the failed read.
    const std::pair<const char *, Window> windows[] = {
        {"connection", {res::ID_CONNECT, 0}},
        {"parameters", {res::ID_PARAMETERS, 2}},
        {"trial run", {res::ID_TRIAL_RUN, 0}},
        {"wave monitor", {res::ID_WAVE_MONITOR, 0}},
        {"alarms", {res::ID_ALARMS, 1}},
    };
    // A 1280x720 view; a maximised frame on a 1366x768 screen and on
    // 1920x1080 at 150 % (1280x720 logical pixels).
    const std::tuple<const char *, QSize, bool> areas[] = {
        {"view 1280x720", QSize(1280, 720), false},
        {"screen 1366x768", QSize(1366, 768), true},
        {"screen 1280x720", QSize(1280, 720), true},
    };
    for (const auto &[name, w] : windows)
        for (const auto &[area, size, whole] : areas)
            QTest::addRow("%s, %s", name, area) << w.command << w.boxes << size << whole;
}

void TestViewFit::everyControlCanBeScrolledIntoSight()
{
    QFETCH(int, command);
    QFETCH(int, boxes);
    QFETCH(QSize, size);
    QFETCH(bool, whole);
    sizeFrame(size, whole);
    m_app->mainFrame()->EnableDriveCommands();
    for (int i = 0; i < boxes; ++i)
        m_app->dialogs.answerNext(QMessageBox::Ok);
    m_app->command(command)->trigger();
    const QList<CChildDialog *> dlgs = m_app->axtuneView()->findChildren<CChildDialog *>();
    QCOMPARE(dlgs.size(), 1);
    CChildDialog *dlg = dlgs.at(0);
    QVERIFY(dlg->isVisible());
    QCoreApplication::processEvents();

    int checked = 0;
    const QStringList missed = unreachable(dlg, &checked);
    QVERIFY(checked > 0);
    QVERIFY2(missed.isEmpty(),
             qPrintable(QStringLiteral("%1 (%2x%3) in a %4x%5 view, out of reach:\n  %6")
                            .arg(dlg->windowTitle())
                            .arg(dlg->subWindow()->width())
                            .arg(dlg->subWindow()->height())
                            .arg(m_app->view()->viewport()->width())
                            .arg(m_app->view()->viewport()->height())
                            .arg(missed.join(QStringLiteral("\n  ")))));
}

void TestViewFit::scrollBarsGoWithTheWindow()
{
    // The trial window is taller than this view: scrolled to its bottom, then
    // closed, the view has nothing more to scroll to.
    sizeFrame(QSize(1280, 600), false);
    m_app->mainFrame()->EnableDriveCommands();
    m_app->command(res::ID_TRIAL_RUN)->trigger();
    QPointer<CChildDialog> dlg(m_app->axtuneView()->findChildren<CChildDialog *>().value(0));
    QVERIFY(dlg);
    QScrollBar *bar = m_app->view()->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    QVERIFY(!m_app->view()->horizontalScrollBar()->isVisible());
    bar->setValue(bar->maximum());
    QVERIFY(bar->value() > 0);
    dlg->subWindow()->close();
    QTRY_VERIFY_WITH_TIMEOUT(dlg.isNull(), 5000);
    QTRY_VERIFY(!bar->isVisible());
    QCOMPARE(bar->value(), 0);
}

QTEST_MAIN(TestViewFit)
#include "tst_app_viewfit.moc"
