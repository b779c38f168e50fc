// Windows that share the view, on a real main frame: where a new child
// window opens, 窗口's 层叠, 平铺 and list, windows that grow with their plot
// or list and never hide their buttons, and the choices a window reopens with.
#include "AppFixture.h"

#include "app/CAxtuneView.h"
#include "link/CPortSource.h"
#include "plot/Plotix.h"
#include "ui/CChildDialog.h"
#include "ui/CColorComboBox.h"
#include "ui/DialogSeam.h"
#include "wave/CChannelSelector.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {
// Boxes a window shows on opening here (no database, no port).
int boxesOnOpening(int command)
{
    // These counts must match the boxes that really appear, because open() queues exactly this
    // many OK answers before it triggers the command. A new command that shows a box needs its own
    // case here.
    switch (command) {
    case res::ID_PARAMETERS: return 2;
    case res::ID_ALARMS: return 1;
    default: return 0;
    }
}

// The distinct colours in a rectangle of an image.
int coloursIn(const QImage &img, const QRect &r)
{
    // A set drops repeated pixel values, so an evenly filled area gives 1 and an empty rectangle
    // gives 0. QRect's bottom() and right() are the last row and column inside it, hence the <= in
    // both loops.
    QSet<QRgb> seen;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            seen.insert(img.pixel(x, y));
    return int(seen.size());
}
} // namespace

// Each test function, and each row of its _data table, runs between its own init() and cleanup(),
// so no window or remembered choice of one row's fixture object is carried in a member to the
// next. Tests get their windows through open() and read the window list through listed().
class TestWindows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newWindowsCascade();
    void cascadeAndTile();
    void windowListRaisesTheChosen();
    void enlargedWindowGrowsItsPlotOrList_data();
    void enlargedWindowGrowsItsPlotOrList();
    void shrunkWindowKeepsItsButtons_data();
    void shrunkWindowKeepsItsButtons();
    void reopensWithItsChoices_data();
    void reopensWithItsChoices();
    void parameterWindowFrame();
    void boxIsWideEnoughForItsTitle_data();
    void boxIsWideEnoughForItsTitle();

private:
    // Returns the dialog that the command added, or nullptr if none appeared. The dialog belongs
    // to the view's object tree, so callers close it and do not delete it.
    CChildDialog *open(int command);
    QMenu *windowMenu() const;
    QStringList listed() const;

    // Rebuilt by init() and released by cleanup(), so pointers taken from it hold for one test row
    // at most.
    std::unique_ptr<AppFixture> m_app;
};

void TestWindows::init()
{
    // Installed before the fixture starts so that start-up already sees it. The optional holds an
    // empty list, which is a successful reading with no ports and not the same as std::nullopt.
    CPortSource::setSystemReader([] { return std::optional<QStringList>(QStringList()); });
    m_app = std::make_unique<AppFixture>();
    QVERIFY(m_app->started());
    CMainFrame *f = m_app->mainFrame();
    f->showNormal();
    // Room for four windows side by side at their template sizes.
    f->resize(2400, 1800);
    // A window system may apply a resize later, so the size is polled. The window positions
    // checked later depend on this room being there.
    QTRY_COMPARE(f->size(), QSize(2400, 1800));
    // QAction::trigger() does nothing on a disabled action, so this has to come before the first
    // open().
    f->EnableDriveCommands();
}

void TestWindows::cleanup()
{
    // The leftovers are fetched while the fixture still exists, and judged last: QVERIFY2 returns
    // on failure, which would otherwise skip the release of the fixture and the reset of the port
    // reader.
    const QStringList unexpected = m_app->dialogs.reset();
    m_app.reset();
    CPortSource::setSystemReader(nullptr);
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u'\n')));
}

CChildDialog *TestWindows::open(int command)
{
    // The new window is found as the difference from this snapshot, since several windows of one
    // kind may be open and a search by type alone could return an older one.
    const QList<CChildDialog *> before = m_app->axtuneView()->findChildren<CChildDialog *>();
    for (int i = 0; i < boxesOnOpening(command); ++i)
        m_app->dialogs.answerNext(QMessageBox::Ok);
    // The answers are queued above because a message box would come up inside this call. The
    // search follows at once without a wait, so the window has to exist when trigger() returns.
    m_app->command(command)->trigger();
    for (CChildDialog *d : m_app->axtuneView()->findChildren<CChildDialog *>())
        if (!before.contains(d))
            return d;
    return nullptr;
}

QMenu *TestWindows::windowMenu() const
{
    // Looked up by object name, so the visible menu title plays no part. The result is null if no
    // such menu exists.
    return m_app->mainFrame()->menuBar()->findChild<QMenu *>(QStringLiteral("WindowMenu"));
}

// The window entries of 窗口 as the user sees it drop down.
QStringList TestWindows::listed() const
{
    // The menu is never popped up here, so its aboutToShow signal is sent by hand to bring the
    // entries up to date. Window entries are told from fixed ones such as WindowTile and
    // WindowCascade by their empty object name.
    QMenu *menu = windowMenu();
    emit menu->aboutToShow();
    QStringList names;
    for (QAction *a : menu->actions())
        if (!a->isSeparator() && a->objectName().isEmpty())
            names << a->text();
    return names;
}

void TestWindows::newWindowsCascade()
{
    // Alone, a window opens at its template's place; each further one a
    // step down and right of the last one, even of the same kind.
    CChildDialog *first = open(res::ID_WAVE_MONITOR);
    QVERIFY(first);
    QCOMPARE(first->subWindow()->pos(), QPoint(20, 100));
    QList<QMdiSubWindow *> frames{first->subWindow()};
    // The wave monitor comes twice more, so a position that depended on the kind of window would
    // show up as a missing step.
    for (int command : {res::ID_WAVE_MONITOR, res::ID_TRIAL_RUN, res::ID_ALARMS, res::ID_WAVE_MONITOR}) {
        CChildDialog *d = open(command);
        QVERIFY(d);
        // Measured from the window opened just before, not from the first. Both axes must move by
        // the same 1 to 59 pixels: from (20, 100), a step of 25 would give (45, 125).
        const QPoint step = d->subWindow()->pos() - frames.constLast()->pos();
        QVERIFY2(step.x() > 0 && step.x() == step.y(), qPrintable(QStringLiteral("%1,%2").arg(step.x()).arg(step.y())));
        QVERIFY(step.x() < 60);
        frames << d->subWindow();
    }
    for (int i = 0; i < frames.size(); ++i)
        for (int j = i + 1; j < frames.size(); ++j)
            QVERIFY(frames[i]->pos() != frames[j]->pos());

    // The last one closed, the next opens a step from the one opened before it.
    QPointer<CChildDialog> last = qobject_cast<CChildDialog *>(frames.takeLast()->widget());
    // takeLast() has already removed this window from the list, so constLast() below is the one
    // opened before it.
    QVERIFY(last->close());
    // The dialog is destroyed some time after close(), and the QPointer turns null only then.
    QTRY_VERIFY(last.isNull());
    CChildDialog *again = open(res::ID_TRIAL_RUN);
    QVERIFY(again);
    const QPoint step = again->subWindow()->pos() - frames.constLast()->pos();
    QVERIFY(step.x() > 0 && step.x() == step.y());
}

void TestWindows::cascadeAndTile()
{
    QList<QMdiSubWindow *> frames;
    for (int command : {res::ID_PARAMETERS, res::ID_TRIAL_RUN, res::ID_WAVE_MONITOR, res::ID_ALARMS}) {
        CChildDialog *d = open(command);
        QVERIFY(d);
        frames << d->subWindow();
    }
    QMenu *menu = windowMenu();
    QVERIFY(menu);
    QAction *tile = menu->findChild<QAction *>(QStringLiteral("WindowTile"));
    QAction *cascade = menu->findChild<QAction *>(QStringLiteral("WindowCascade"));
    QVERIFY(tile && cascade);

    // 平铺: side by side, none over another, all within the view.
    frames[3]->move(frames[0]->pos());
    tile->trigger();
    // Sub-window geometry is in viewport coordinates, so it can be compared directly with this
    // rectangle, which leaves out the scroll bars. Two windows were given the same corner before
    // tiling, so the overlap check cannot pass on the old layout.
    const QRect area = m_app->view()->viewport()->rect();
    for (int i = 0; i < frames.size(); ++i) {
        QVERIFY2(area.contains(frames[i]->geometry()),
                 qPrintable(QStringLiteral("%1 %2,%3 %4x%5 in %6x%7")
                                .arg(frames[i]->windowTitle())
                                .arg(frames[i]->x())
                                .arg(frames[i]->y())
                                .arg(frames[i]->width())
                                .arg(frames[i]->height())
                                .arg(area.width())
                                .arg(area.height())));
        // Starting at i + 1 compares each pair once: four windows give six pairs.
        for (int j = i + 1; j < frames.size(); ++j)
            QVERIFY2(!frames[i]->geometry().intersects(frames[j]->geometry()),
                     qPrintable(frames[i]->windowTitle() + u'/' + frames[j]->windowTitle()));
    }

    // 层叠: one behind the other, each a step further down and right, every
    // title bar in sight.
    cascade->trigger();
    // A sorted copy, because the cascade need not follow the order of opening. Comparing
    // neighbours is then enough: if each is strictly lower and further right than the one before,
    // this holds for all pairs.
    QList<QMdiSubWindow *> byTop = frames;
    std::sort(byTop.begin(), byTop.end(),
              [](QMdiSubWindow *a, QMdiSubWindow *b) { return a->y() < b->y(); });
    for (int i = 1; i < byTop.size(); ++i) {
        QVERIFY(byTop[i]->y() > byTop[i - 1]->y());
        QVERIFY(byTop[i]->x() > byTop[i - 1]->x());
    }
}

void TestWindows::windowListRaisesTheChosen()
{
    CChildDialog *wave = open(res::ID_WAVE_MONITOR);
    CChildDialog *trial = open(res::ID_TRIAL_RUN);
    CChildDialog *params = open(res::ID_PARAMETERS);
    QVERIFY(wave && trial && params);
    // Entries are numbered in the order of opening, and the & makes the digit the shortcut key.
    QCOMPARE(listed(), (QStringList{QStringLiteral("&1 波形显示"), QStringLiteral("&2 运行测试"),
                                    QStringLiteral("&3 参数管理")}));

    QMenu *menu = windowMenu();
    QAction *entry = nullptr;
    for (QAction *a : menu->actions())
        if (a->text() == QStringLiteral("&1 波形显示"))
            entry = a;
    QVERIFY(entry);
    // Guards the check that follows: if the wave window were active already, choosing its entry
    // would prove nothing.
    QVERIFY(m_app->view()->activeSubWindow() != wave->subWindow());
    entry->trigger();
    QCOMPARE(m_app->view()->activeSubWindow(), wave->subWindow());
    // StackingOrder lists the topmost window last.
    QCOMPARE(m_app->view()->subWindowList(QMdiArea::StackingOrder).constLast(), wave->subWindow());
    // The check marks are read after a fresh aboutToShow. Every checkable action is compared, so a
    // mark left on a second window fails as well.
    emit menu->aboutToShow();
    for (QAction *a : menu->actions())
        if (a->isCheckable())
            QCOMPARE(a->isChecked(), a->text() == QStringLiteral("&1 波形显示"));

    // A minimised window chosen comes back at its size.
    trial->subWindow()->showMinimized();
    // actions() returns its list by value, so this loop walks a copy even if choosing an entry
    // changes the menu.
    for (QAction *a : menu->actions())
        if (a->text() == QStringLiteral("&2 运行测试"))
            a->trigger();
    QVERIFY(!trial->subWindow()->isMinimized());
    QCOMPARE(m_app->view()->activeSubWindow(), trial->subWindow());

    // A closed window leaves the list; the others keep their order.
    QPointer<CChildDialog> gone(wave);
    // The list is read right after close(), before the wait for destruction, so the entry has to
    // go with the closing and not with the deletion. The remaining windows move up: 2 becomes 1
    // and 3 becomes 2.
    QVERIFY(wave->close());
    QCOMPARE(listed(), (QStringList{QStringLiteral("&1 运行测试"), QStringLiteral("&2 参数管理")}));
    QTRY_VERIFY(gone.isNull());
}

void TestWindows::enlargedWindowGrowsItsPlotOrList_data()
{
    QTest::addColumn<int>("command");
    QTest::newRow("wave monitor") << res::ID_WAVE_MONITOR;
    QTest::newRow("trial run") << res::ID_TRIAL_RUN;
    QTest::newRow("parameters") << res::ID_PARAMETERS;
}

void TestWindows::enlargedWindowGrowsItsPlotOrList()
{
    QFETCH(int, command);
    CChildDialog *d = open(command);
    QVERIFY(d);
    // The order of the searches matters. A plot wins over a list, and since QTreeView is itself a
    // QAbstractItemView, asking for it first keeps another item view in the same window from being
    // picked.
    QWidget *grows = d->findChild<Plotix *>();
    if (!grows)
        grows = d->findChild<QTreeView *>();
    if (!grows)
        grows = d->findChild<QAbstractItemView *>();
    QVERIFY(grows);
    const QSize before = grows->size();
    // Only buttons that show when the dialog shows are kept; those on a tab page that is not
    // current are hidden and drop out.
    QMap<QPushButton *, QRect> buttons;
    for (QPushButton *b : d->findChildren<QPushButton *>())
        if (b->isVisibleTo(d))
            buttons.insert(b, b->geometry());

    // Each enlargement goes to the plot or list, to the pixel (the
    // parameter window's own layout starts with the first).
    const QSize more(300, 200);
    // The first enlargement may fall short by up to 10 pixels on each axis: a list 400 wide must
    // reach at least 690.
    d->subWindow()->resize(d->subWindow()->size() + more);
    QTRY_VERIFY(grows->width() >= before.width() + more.width() - 10
                && grows->height() >= before.height() + more.height() - 10);
    // The exact check starts from this size and not from the original one, so whatever the first
    // enlargement lost does not count: 695 must become 995.
    const QSize grown = grows->size();
    d->subWindow()->resize(d->subWindow()->size() + more);
    QTRY_COMPARE(grows->size(), grown + more);
    for (auto it = buttons.cbegin(); it != buttons.cend(); ++it)
        QVERIFY2(d->rect().contains(it.key()->geometry()), qPrintable(it.key()->text()));

    // The plot lays itself out for its new size: its scales and frame reach
    // into the added room instead of leaving it unpainted.
    if (auto *plot = qobject_cast<Plotix *>(grows)) {
        const QImage shot = plot->grab().toImage();
        QCOMPARE(shot.size(), grown + more);
        // At least 590 by 390 pixels after both enlargements. The strip to the right and the strip
        // below are checked separately, and one colour alone means that nothing but background was
        // drawn there.
        const QSize added = shot.size() - before;
        QVERIFY(coloursIn(shot, QRect(QPoint(before.width(), 0), QSize(added.width(), shot.height()))) > 1);
        QVERIFY(coloursIn(shot, QRect(QPoint(0, before.height()), QSize(shot.width(), added.height()))) > 1);
    }
}

void TestWindows::shrunkWindowKeepsItsButtons_data()
{
    QTest::addColumn<int>("command");
    QTest::newRow("wave monitor") << res::ID_WAVE_MONITOR;
    QTest::newRow("trial run") << res::ID_TRIAL_RUN;
    QTest::newRow("parameters") << res::ID_PARAMETERS;
}

void TestWindows::shrunkWindowKeepsItsButtons()
{
    QFETCH(int, command);
    CChildDialog *d = open(command);
    QVERIFY(d);
    // Far below what the window can take, so its minimum size has to stop it. Requiring a minimum
    // above 100 keeps the width check from passing on a dialog with no real limit.
    d->subWindow()->resize(40, 40);
    QCoreApplication::processEvents();
    QVERIFY(d->width() >= d->minimumWidth() && d->minimumWidth() > 100);
    for (QPushButton *b : d->findChildren<QPushButton *>()) {
        if (!b->isVisibleTo(d))
            continue;
        // Mapped into the dialog because a button may sit inside a tab page or group. The overlap
        // check below uses plain geometry(), which is relative to the parent, and so compares only
        // buttons with the same parent.
        const QRect inDialog(b->mapTo(d, QPoint(0, 0)), b->size());
        QVERIFY2(d->rect().contains(inDialog), qPrintable(b->text()));
        // Not under another control of the window's own row either.
        for (QPushButton *o : d->findChildren<QPushButton *>())
            if (o != b && o->isVisibleTo(d) && o->parentWidget() == b->parentWidget())
                QVERIFY2(!o->geometry().intersects(b->geometry()), qPrintable(b->text() + u'/' + o->text()));
    }
}

void TestWindows::reopensWithItsChoices_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<int>("page"); // -1: the window has no pages
    QTest::newRow("wave monitor") << res::ID_WAVE_MONITOR << QStringLiteral("500") << -1;
    // Page 1 is the second tab, as QTabWidget counts from 0.
    QTest::newRow("trial run") << res::ID_TRIAL_RUN << QStringLiteral("700") << 1;
}

void TestWindows::reopensWithItsChoices()
{
    QFETCH(int, command);
    QFETCH(QString, interval);
    QFETCH(int, page);
    QPointer<CChildDialog> d = open(command);
    QVERIFY(d);
    auto *channels = d->findChild<CChannelSelector *>();
    auto *tab = d->findChild<QTabWidget *>();
    QComboBox *intervalBox = nullptr;
    // The interval box is recognised by offering the wanted text. The channel selector's own combo
    // boxes are left out, as one of them might hold the same text; if several others match, the
    // last one is taken.
    for (QComboBox *c : d->findChildren<QComboBox *>())
        if (c->findText(interval) >= 0 && !channels->isAncestorOf(c))
            intervalBox = c;
    QVERIFY(channels && intervalBox);
    // Choices unlike the ones a window opens with.
    const QVariantMap opened = channels->choices();
    // Four different entries, so channels restored in the wrong order would be noticed. Channels 1
    // and 3 get ticked, 0 and 2 unticked.
    const int entries[4] = {4, 2, 7, 1};
    for (int ch = 0; ch < 4; ++ch) {
        channels->list(ch)->setCurrentIndex(entries[ch]);
        channels->box(ch)->setChecked(ch % 2 == 1);
    }
    intervalBox->setCurrentIndex(intervalBox->findText(interval));
    if (page >= 0)
        tab->setCurrentIndex(page);
    const QVariantMap chosen = channels->choices();
    // If the choices equalled those at opening, a window that remembered nothing would pass the
    // checks below.
    QVERIFY(chosen != opened);

    // A window of another kind, opened and closed, keeps its own.
    QPointer<CChildDialog> other =
        open(command == res::ID_WAVE_MONITOR ? res::ID_TRIAL_RUN : res::ID_WAVE_MONITOR);
    // The other window is closed first while this one still holds its changed choices, so both
    // kinds have been closed by the time either is opened again.
    QVERIFY(other->close());
    QVERIFY(d->close());
    QTRY_VERIFY(d.isNull() && other.isNull());

    // The first round shows that the changed choices come back, the second that closing an
    // untouched window does not lose them.
    for (int round = 0; round < 2; ++round) {
        d = open(command);
        QVERIFY(d);
        // The earlier selector was destroyed with its window, so the pointer is looked up anew in
        // each round.
        channels = d->findChild<CChannelSelector *>();
        QCOMPARE(channels->choices(), chosen);
        for (int ch = 0; ch < 4; ++ch)
            QCOMPARE(channels->list(ch)->currentIndex(), entries[ch]);
        bool found = false;
        for (QComboBox *c : d->findChildren<QComboBox *>())
            if (!channels->isAncestorOf(c) && c->currentText() == interval)
                found = true;
        QVERIFY(found);
        if (page >= 0)
            QCOMPARE(d->findChild<QTabWidget *>()->currentIndex(), page);
        QVERIFY(d->close()); // closed as it opened: the same again next time
        QTRY_VERIFY(d.isNull());
    }
}

void TestWindows::parameterWindowFrame()
{
    CChildDialog *params = open(res::ID_PARAMETERS);
    CChildDialog *trial = open(res::ID_TRIAL_RUN);
    QVERIFY(params && trial);
    QCOMPARE(params->subWindow()->windowTitle(), QStringLiteral("参数管理"));
    // The two kinds differ here: the parameter window offers a maximise button and the trial
    // window must not.
    QVERIFY(params->subWindow()->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!trial->subWindow()->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QWidget *list = params->findChild<QAbstractItemView *>();
    const QSize before = list->size();
    params->subWindow()->showMaximized();
    // Both directions must grow, so a list that only widens fails. The wait gives the layout time
    // to follow the new window size.
    QTRY_VERIFY(list->width() > before.width() && list->height() > before.height());
}

void TestWindows::boxIsWideEnoughForItsTitle_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    // The caption is much longer than the text, and a message box sized by its text alone would
    // cut it off. The other row has the longer text.
    QTest::newRow("long caption, short text")
        << QStringLiteral("保存参数到驱动器的结果与数据库不一致的参数列表") << QStringLiteral("成功!");
    QTest::newRow("short caption") << QStringLiteral("Axtune") << QStringLiteral("数据连接库失败！");
}

void TestWindows::boxIsWideEnoughForItsTitle()
{
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok);
    // Applied before the box is shown, so the width is right from its first appearance. show()
    // returns at once, where exec() would wait for an answer.
    fitTitle(box);
    box.show();
    QCoreApplication::processEvents();
    QVERIFY2(box.width() >= titleWidth(box), qPrintable(QStringLiteral("%1 < %2").arg(box.width()).arg(titleWidth(box))));
    // Keeps the check above from passing on too small a measure: the title needs more room than
    // the bare caption text in the box's font.
    QVERIFY(titleWidth(box) > QFontMetrics(box.font()).horizontalAdvance(caption));
}

// QTEST_MAIN supplies the application object that widgets need. The class with Q_OBJECT is
// declared in this source file, so moc's output is included after it.
QTEST_MAIN(TestWindows)
#include "tst_app_windows.moc"
