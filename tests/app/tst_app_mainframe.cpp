// The application shell: start-up state, drive commands, child dialogs, exit
// and the About box, on a real main frame.
#include "AppFixture.h"

#include "app/CAboutDlg.h"
#include "app/CAxtuneView.h"
#include "ui/CChildDialog.h"
#include "app/CMainFrame.h"
#include "app/CQuitSignals.h"
#include "ui/LinkState.h"
#include "app/Resource.h"
#include "common/PostedMessage.h"
#include "common/ProgramDir.h"
#include "link/CCommDlg.h"
#include "link/CommDlgIds.h"
#include "link/CPortSource.h"
#include "linkport/CLinkport.h"

#include "plot/Plotix.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <memory>

namespace {
// The commands that follow the link-active flag. Connect, Exit and About are left out because they
// are usable without a drive; a test checks that separately. A new drive command belongs in this
// list, or the enable and disable checks pass it by.
constexpr int kDriveCommands[] = {res::ID_PARAMETERS, res::ID_TRIAL_RUN, res::ID_WAVE_MONITOR,
                                  res::ID_ALARMS};

// Counts the close notices that reach the view.
class NoticeCounter : public QObject {
public:
    int count = 0;
    // Returning false lets the notice go on to the view, so counting it does not change what the
    // view does with it.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (CPostedMessage::messageOf(e) == WM_CHILDDLG_CLOSED)
            ++count;
        return false;
    }
};

// A dialog with a worker that is still running until the test lets it end.
class BusyDialog : public CChildDialog {
public:
    using CChildDialog::CChildDialog;
    // Holds canRelease at false until the test clears it. stopWorkers notes the request and leaves
    // this flag alone, so the dialog stays in the state between "asked to stop" and "stopped" for
    // as long as a test needs.
    std::atomic<bool> running{true};
    bool stopAsked = false;
    void stopWorkers() override { stopAsked = true; }
    bool canRelease() const override { return !running; }
};

// A window that counts the runs of its close steps; it is never released
// before the program ends (as one whose worker still runs).
class StepsDialog : public CChildDialog {
public:
    // The counter belongs to the caller, so it can still be read after the dialog has gone down
    // with the main frame. It has to stay alive for as long as the close steps can run.
    StepsDialog(QWidget *view, int *steps) : CChildDialog(view), m_steps(steps) {}
    bool canRelease() const override { return false; }

protected:
    void onCloseBox() override { ++*m_steps; }

private:
    int *m_steps;
};

// Records what the desktop is asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices finds this slot by its name through the meta-object, so the name "open",
    // the QUrl parameter and Q_OBJECT are all needed for a call to arrive.
    void open(const QUrl &url) { urls << url; }
};

// The search is recursive, which it must be since the dialogs sit inside their sub-windows. Hidden
// dialogs and closed ones not yet destroyed are in the list too. Tests rely on its order: the
// dialog opened first comes first.
QList<CChildDialog *> dialogsOf(CAxtuneView *view) { return view->findChildren<CChildDialog *>(); }
} // namespace

// Qt Test runs init and cleanup around each test function and each data row, so every case gets a
// newly started program. What is set through static functions, such as the port reader or the URL
// opener, outlives the program object and has to be put back by hand.
class TestMainFrame : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startsMaximisedWithDriveCommandsGrayed();
    void menuAndToolbarLayout();
    void linkActiveFlagDrivesTheCommands();
    void menuDropDownRefreshesCommands();
    void eachCommandOpensANewDialog_data();
    void eachCommandOpensANewDialog();
    void closeBoxDestroysTheDialog();
    void escapeAndEnterOnlyHide();
    void staleCloseNoticeIsIgnored();
    void hiddenWindowHoldsItsBoxes_data();
    void hiddenWindowHoldsItsBoxes();
    void boxesThatStillShowFromAHiddenWindow();
    void releaseWaitsForWorkers();
    void exitAnsweredNoChangesNothing();
    void exitAnsweredYesCloses();
    void titleBarCloseEndsWithoutAsking();
    void signalClosesTheMainWindow_data();
    void signalClosesTheMainWindow();
    void qtsOwnTextsAreChinese();
    void idleTextAfterAFlyByText();
    void aboutBoxLinkThatCannotOpen();
    void aboutBoxLinksOfAnInstalledProgram();
    void aboutBox();
    void plotBoxesGoThroughTheSeam();
    void plotShowsTheProgramsStrings_data();
    void plotShowsTheProgramsStrings();

private:
    // The parameter window opens with no drive database and no open port
    // here: it reports both, and each box is answered.
    void answerParameterWindowOpening(int windows);

    // Held by pointer so that cleanup can end the program and init can start another inside the
    // same test process.
    std::unique_ptr<AppFixture> m_app;
};

void TestMainFrame::answerParameterWindowOpening(int windows)
{
    // Two boxes for each window, so two windows need four answers. They are queued before the
    // command runs because a box takes its answer while it is being shown; one without an answer
    // counts as unexpected and fails the test in cleanup.
    for (int i = 0; i < 2 * windows; ++i)
        m_app->dialogs.answerNext(QMessageBox::Ok);
}

void TestMainFrame::init()
{
    // Set before the program is made, so its start already sees an empty port list and the tests
    // do not depend on the serial ports of the machine. The list is present but empty, which is
    // not the same as an empty optional.
    CPortSource::setSystemReader([] { return std::optional<QStringList>(QStringList()); });
    m_app = std::make_unique<AppFixture>();
    QVERIFY(m_app->started());
}

void TestMainFrame::cleanup()
{
    // The records live in the fixture, so they are copied out before it is destroyed. The check
    // comes last because a failing QVERIFY returns at once, and the steps after it would be
    // skipped, leaving the port reader set for the next test.
    const QStringList unexpected = m_app->dialogs.reset();
    m_app.reset();
    CPortSource::setSystemReader(nullptr);
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u'\n')));
}

void TestMainFrame::startsMaximisedWithDriveCommandsGrayed()
{
    CMainFrame *f = m_app->mainFrame();
    QVERIFY(f->isMaximized());
    QCOMPARE(f->windowTitle(), QStringLiteral("AxtuneSoft"));
    QCOMPARE(f->m_bLinkActive, 0);
    QVERIFY(f->m_pLinkport);
    QVERIFY(!f->m_pLinkport->GetConnectStatus());
    // These are globals of the program, not members of the frame. QCOMPARE wants the same type on
    // both sides, hence the typed constants and the load() on the device number.
    QCOMPARE(g_nParamCount, std::uint16_t(160));
    QVERIFY(g_strModel.isEmpty());
    QCOMPARE(g_nDeviceNo.load(), std::int16_t(0));

    auto *toolbar = f->findChild<QToolBar *>(idName(res::ID_TOOLBAR));
    QVERIFY(toolbar);
    for (int id : kDriveCommands) {
        QAction *a = m_app->command(id);
        QVERIFY(a);
        QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
        // The toolbar button is a widget of its own, so its state is checked as well as that of
        // the action behind it.
        QWidget *button = toolbar->widgetForAction(a);
        QVERIFY(button);
        QVERIFY2(!button->isEnabled(), qPrintable(a->text()));
    }
    for (int id : {res::ID_CONNECT, res::ID_EXIT, res::ID_APP_ABOUT}) {
        QVERIFY(m_app->command(id)->isEnabled());
    }
    QVERIFY(toolbar->widgetForAction(m_app->command(res::ID_CONNECT))->isEnabled());
    QVERIFY(toolbar->widgetForAction(m_app->command(res::ID_EXIT))->isEnabled());
}

void TestMainFrame::menuAndToolbarLayout()
{
    CMainFrame *f = m_app->mainFrame();
    const QList<QAction *> popups = f->menuBar()->actions();
    // The count is checked first, and a mismatch leaves the function, so the loop below can index
    // the four menus without running past the end.
    QCOMPARE(popups.size(), 4);
    const QList<QPair<QString, QStringList>> expected = {
        {QStringLiteral("通信"), {QStringLiteral("连接伺服"), QStringLiteral("退出")}},
        {QStringLiteral("显示"),
         {QStringLiteral("参数管理"), QStringLiteral("试运行"), QStringLiteral("波形显示"),
          QStringLiteral("警报")}},
        {QStringLiteral("窗口"), {QStringLiteral("层叠"), QStringLiteral("平铺")}},
        {QStringLiteral("帮助"), {QStringLiteral("关于 Axtune(&A)...")}}};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(popups[i]->text(), expected[i].first);
        QStringList items;
        for (QAction *a : popups[i]->menu()->actions())
            items << a->text();
        QCOMPARE(items, expected[i].second);
    }
    QCOMPARE(popups[1]->menu()->actions().at(0)->objectName(), idName(res::ID_PARAMETERS));

    auto *toolbar = f->findChild<QToolBar *>(idName(res::ID_TOOLBAR));
    QStringList commands;
    for (QAction *a : toolbar->actions())
        commands << a->objectName();
    // Compared as one list, so order and number both count. The order is not numeric: 32776 stands
    // before 32775.
    QCOMPARE(commands, (QStringList{"32771", "32773", "32774", "32776", "32775", "32772"}));
    QCOMPARE(toolbar->iconSize(), QSize(35, 35));
    const QWidget *first = toolbar->widgetForAction(toolbar->actions().at(0));
    for (QAction *a : toolbar->actions()) {
        QVERIFY(!a->icon().isNull());
        QCOMPARE(toolbar->widgetForAction(a)->size(), first->size());
    }
    // 20 pixels wider than the button would be by itself.
    QToolButton plain;
    // A reference button with the toolbar's own font, icon and icon size. The expected width is
    // taken from its size hint instead of a fixed number, so the check holds under any style or
    // font: a hint of 43 asks for a button of 63.
    plain.setIconSize(QSize(35, 35));
    plain.setToolButtonStyle(Qt::ToolButtonIconOnly);
    plain.setAutoRaise(true);
    plain.setFont(toolbar->font());
    plain.setIcon(toolbar->actions().at(0)->icon());
    QCOMPARE(first->width(), plain.sizeHint().width() + 20);
    QVERIFY(f->findChild<QStatusBar *>(idName(res::ID_STATUSBAR)));
}

void TestMainFrame::linkActiveFlagDrivesTheCommands()
{
    CMainFrame *f = m_app->mainFrame();
    f->EnableDriveCommands();
    QCOMPARE(f->m_bLinkActive, 1);
    for (int id : kDriveCommands)
        QVERIFY(m_app->command(id)->isEnabled());
    f->DisableDriveCommands();
    QCOMPARE(f->m_bLinkActive, 0);
    for (int id : kDriveCommands)
        QVERIFY(!m_app->command(id)->isEnabled());
}

void TestMainFrame::menuDropDownRefreshesCommands()
{
    // Whatever enabled an item behind the frame's back, dropping the menu
    // down shows the state of the link-active flag.
    CMainFrame *f = m_app->mainFrame();
    QAction *params = m_app->command(res::ID_PARAMETERS);
    // Both actions are set against the flag, which is still 0: a drive command on, Exit off. The
    // refresh therefore has to correct one in each direction.
    params->setEnabled(true);
    m_app->command(res::ID_EXIT)->setEnabled(false);
    QMenu *show = f->menuBar()->actions().at(1)->menu();
    // Sending the signal by hand does what opening the menu would, without a popup that waits for
    // the mouse.
    emit show->aboutToShow();
    QVERIFY(!params->isEnabled());
    QVERIFY(m_app->command(res::ID_EXIT)->isEnabled());
    // The flag is written directly, without EnableDriveCommands, so the action can become enabled
    // only if the refresh reads the flag.
    f->m_bLinkActive = 1;
    emit show->aboutToShow();
    QVERIFY(params->isEnabled());
}

void TestMainFrame::eachCommandOpensANewDialog_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("templateId");
    QTest::addColumn<QString>("caption");
    // The program directory has no drive database: a window that reads it
    // says so once per window.
    QTest::addColumn<QString>("box");
    QTest::newRow("connection") << res::ID_CONNECT << commdlg::IDD_COMM << "通信" << "";
    // The box column is empty although this window does show boxes. It shows two per window, not
    // one, so its answers come from answerParameterWindowOpening and the test does not compare
    // their texts.
    QTest::newRow("parameters") << res::ID_PARAMETERS << res::IDD_PARAMETERS << "参数管理" << "";
    QTest::newRow("trial run") << res::ID_TRIAL_RUN << res::IDD_TRIAL_RUN << "运行测试" << "";
    QTest::newRow("wave monitor") << res::ID_WAVE_MONITOR << res::IDD_WAVE_MONITOR << "波形显示" << "";
    QTest::newRow("alarms") << res::ID_ALARMS << res::IDD_ALARMS << "警报" << "Connection error:";
}

// The windows' boxes about the missing drive database, answered.
static void answerDatabaseBoxes(DialogInterceptor &dialogs, int count)
{
    for (int i = 0; i < count; ++i)
        dialogs.answerNext(QMessageBox::Ok);
}

void TestMainFrame::eachCommandOpensANewDialog()
{
    QFETCH(int, command);
    QFETCH(int, templateId);
    QFETCH(QString, caption);
    QFETCH(QString, box);
    // The drive commands start grayed. The connection row does not need this, and it does no harm
    // there.
    m_app->mainFrame()->EnableDriveCommands();
    if (command == res::ID_PARAMETERS)
        answerParameterWindowOpening(2);
    CAxtuneView *view = m_app->axtuneView();
    if (!box.isEmpty())
        answerDatabaseBoxes(m_app->dialogs, 2);
    // Triggered twice to show that a second run opens another window instead of raising the first.
    m_app->command(command)->trigger();
    m_app->command(command)->trigger();
    if (!box.isEmpty()) {
        QCOMPARE(m_app->dialogs.boxes().size(), 2);
        for (const auto &b : m_app->dialogs.boxes())
            QVERIFY2(b.text.startsWith(box), qPrintable(b.text));
    }
    const QList<CChildDialog *> dlgs = dialogsOf(view);
    QCOMPARE(dlgs.size(), 2);
    QVERIFY(dlgs[0] != dlgs[1]);
    // Close notices name a dialog by its handle, so two open windows with the same handle could
    // not be told apart.
    QVERIFY(dlgs[0]->handle() != dlgs[1]->handle());
    for (CChildDialog *d : dlgs) {
        QCOMPARE(d->objectName(), idName(templateId));
        QCOMPARE(d->windowTitle(), caption);
        QVERIFY(d->isVisible());
        QVERIFY(d->subWindow());
        QVERIFY(view->subWindowList().contains(d->subWindow()));
        QCOMPARE(d->subWindow()->windowTitle(), caption);
    }
}

void TestMainFrame::closeBoxDestroysTheDialog()
{
    m_app->mainFrame()->EnableDriveCommands();
    answerDatabaseBoxes(m_app->dialogs, 2);
    m_app->command(res::ID_ALARMS)->trigger();
    m_app->command(res::ID_ALARMS)->trigger();
    QList<CChildDialog *> dlgs = dialogsOf(m_app->axtuneView());
    QCOMPARE(dlgs.size(), 2);
    // A QPointer turns null when its dialog is destroyed, which lets the test watch for that
    // without touching freed memory.
    QPointer<CChildDialog> closing(dlgs[0]), staying(dlgs[1]);
    // Read now, because the dialog cannot be asked once it is gone.
    const std::uintptr_t handle = closing->handle();
    QElapsedTimer sinceClose;
    // Started before the close, so the measured time includes the whole delay and the lower bound
    // checked at the end cannot fail through a late start.
    sinceClose.start();
    QVERIFY(closing->subWindow()->close()); // the sub-window's close box
    QVERIFY(!closing.isNull());             // the notice is handled later
    // Half the view's delay later, with the notice long handled, the window
    // still exists (unless this run was stalled past the delay meanwhile).
    QTest::qWait(CAxtuneView::kCloseDelayMs / 2);
    // For a delay of 100 ms the wait is 50 ms and the check applies while less than 80 ms have
    // passed. On a machine that stalled longer the window may rightly be gone, so the check is
    // left out.
    if (sinceClose.elapsed() < CAxtuneView::kCloseDelayMs * 8 / 10)
        QVERIFY2(!closing.isNull(), "the window is destroyed only after the delay");
    QTRY_VERIFY_WITH_TIMEOUT(closing.isNull(), 5000);
    QVERIFY(sinceClose.elapsed() >= CAxtuneView::kCloseDelayMs);
    QVERIFY(!CChildDialog::fromHandle(handle));
    QVERIFY(staying && staying->isVisible());
    QCOMPARE(m_app->axtuneView()->subWindowList().size(), 1);
}

void TestMainFrame::escapeAndEnterOnlyHide()
{
    NoticeCounter notices;
    m_app->axtuneView()->installEventFilter(&notices);
    m_app->mainFrame()->EnableDriveCommands();
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        m_app->command(res::ID_WAVE_MONITOR)->trigger();
        // The dialog hidden in the first round is still a child of the view, so in the second
        // round the list holds two and the new one is the last.
        QPointer<CChildDialog> dlg(dialogsOf(m_app->axtuneView()).last());
        // Enter presses a focused button; with none focused it ends the dialog.
        dlg->setFocus();
        QTest::keyClick(dlg, key);
        QVERIFY(!dlg->isVisible());
        QVERIFY(!dlg->subWindow()->isVisible());
        QCoreApplication::processEvents();
        // Three times the delay, so a destruction wrongly started by the key would have happened
        // by now.
        QTest::qWait(3 * CAxtuneView::kCloseDelayMs);
        QVERIFY2(dlg, "a hidden dialog keeps its window");
        QCOMPARE(CChildDialog::fromHandle(dlg->handle()), dlg.data());
    }
    // Hiding posts nothing to the view. That is why the dialogs outlive the wait: the view is not
    // told to destroy them.
    QCOMPARE(notices.count, 0);
    m_app->axtuneView()->removeEventFilter(&notices);
}

void TestMainFrame::staleCloseNoticeIsIgnored()
{
    m_app->mainFrame()->EnableDriveCommands();
    answerParameterWindowOpening(2);
    m_app->command(res::ID_PARAMETERS)->trigger();
    // value(0) gives null for an empty list where at(0) would stop the program, so a window that
    // failed to open shows up as a failed check.
    QPointer<CChildDialog> dlg(dialogsOf(m_app->axtuneView()).value(0));
    QVERIFY(dlg);
    const std::uintptr_t handle = dlg->handle();
    dlg->subWindow()->close();
    QTRY_VERIFY_WITH_TIMEOUT(dlg.isNull(), 5000);
    // Its handle again, and one that never belonged to a dialog.
    postMessage(m_app->axtuneView(), WM_CHILDDLG_CLOSED, handle, 0);
    postMessage(m_app->axtuneView(), WM_CHILDDLG_CLOSED, 0xDEAD, 0);
    // Opened while both notices are still waiting in the event queue, so they are handled with a
    // live window present. A view that took a stale handle for the new window would close it
    // during the wait.
    m_app->command(res::ID_PARAMETERS)->trigger();
    QPointer<CChildDialog> other(dialogsOf(m_app->axtuneView()).value(0));
    QTest::qWait(3 * CAxtuneView::kCloseDelayMs);
    QVERIFY(other && other->isVisible());
}

void TestMainFrame::hiddenWindowHoldsItsBoxes_data()
{
    QTest::addColumn<int>("way"); // 0 Escape, 1 its child window hidden
    QTest::addColumn<int>("boxes");
    QTest::newRow("Escape, one box") << 0 << 1;
    QTest::newRow("Escape, three boxes") << 0 << 3;
    QTest::newRow("child window hidden, two boxes") << 1 << 2;
}

void TestMainFrame::hiddenWindowHoldsItsBoxes()
{
    QFETCH(int, way);
    QFETCH(int, boxes);
    int steps = 0;
    auto *dlg = new StepsDialog(m_app->axtuneView(), &steps);
    // The loop below alternates between the window and this label: boxes one and three come from
    // the window, box two from the label. A box from a child widget must be held by the window
    // around it.
    auto *inner = new QLabel(dlg); // a box of a control inside the window
    m_app->axtuneView()->openChildDialog(dlg);
    QVERIFY(dlg->isVisible());
    if (way == 0)
        QTest::keyClick(dlg, Qt::Key_Escape);
    else
        dlg->subWindow()->hide();
    QVERIFY(!dlg->isVisible());

    // The warning is in the middle on purpose: with three boxes, taking the first or the last icon
    // would give the wrong result.
    const QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Warning,
                                       QMessageBox::NoIcon};
    QStringList texts;
    for (int i = 0; i < boxes; ++i) {
        texts << QStringLiteral("第%1条").arg(i + 1);
        // Answered at once, as OK, without a box: nobody sees this window.
        QCOMPARE(AxMessageBox(i % 2 ? static_cast<QWidget *>(inner) : dlg, texts.last(),
                              QStringLiteral("标题%1").arg(i + 1), QMessageBox::Ok, icons[i]),
                 QMessageBox::Ok);
    }
    QVERIFY(dlg->hasHeldBoxes());
    // Runs the event loop briefly, so a box that had been posted for later would appear here.
    QTest::qWait(20);
    QVERIFY(m_app->dialogs.boxes().isEmpty());

    // Shown again: one box says it all, the strongest icon, the first caption.
    m_app->dialogs.answerNext(QMessageBox::Ok);
    // Depending on the row, the dialog or its child window was hidden, so both are shown again.
    dlg->subWindow()->show();
    dlg->show();
    QVERIFY(m_app->dialogs.boxes().isEmpty()); // not from inside the showing
    QTRY_COMPARE(m_app->dialogs.boxes().size(), 1);
    const DialogInterceptor::Box box = m_app->dialogs.boxes().first();
    // With three boxes the single text is 第1条, 第2条 and 第3条 with a blank line between them, the
    // caption is 标题1 and the icon is the warning of the second.
    QCOMPARE(box.text, texts.join(QStringLiteral("\n\n")));
    QCOMPARE(box.caption, QStringLiteral("标题1"));
    QCOMPARE(box.icon, boxes == 1 ? QMessageBox::Information : QMessageBox::Warning);
    QVERIFY(!dlg->hasHeldBoxes());
    // Told once: hidden and shown again, nothing more.
    dlg->hide();
    // No answer is queued here, so a repeated box would also be recorded as unexpected.
    dlg->show();
    QTest::qWait(20);
    QCOMPARE(m_app->dialogs.boxes().size(), 1);
    // Hiding and showing again is not closing, so the close steps have not run.
    QCOMPARE(steps, 0);
}

void TestMainFrame::boxesThatStillShowFromAHiddenWindow()
{
    int steps = 0;
    auto *dlg = new StepsDialog(m_app->axtuneView(), &steps);
    m_app->axtuneView()->openChildDialog(dlg);
    QTest::keyClick(dlg, Qt::Key_Escape);
    // A question cannot wait for an answer nobody gives: it is asked now.
    m_app->dialogs.answerNext(QMessageBox::No);
    QCOMPARE(AxMessageBox(dlg, QStringLiteral("问题"), QString(), QMessageBox::Yes | QMessageBox::No),
             QMessageBox::No);
    QCOMPARE(m_app->dialogs.boxes().size(), 1);
    // Emptied after each part, so the following size check counts just the box of its own part.
    m_app->dialogs.clearBoxes();

    // A window never shown (made, not yet opened) has no one to wait for.
    StepsDialog unopened(nullptr, &steps);
    m_app->dialogs.answerNext(QMessageBox::Ok);
    AxMessageBox(&unopened, QStringLiteral("未打开"));
    QCOMPARE(m_app->dialogs.boxes().size(), 1);
    m_app->dialogs.clearBoxes();

    // Once the window's close steps ran (its close box, the program's end),
    // their boxes are shown: a motor that could not be stopped is told.
    auto *closing = new StepsDialog(m_app->axtuneView(), &steps);
    m_app->axtuneView()->openChildDialog(closing);
    QTest::keyClick(closing, Qt::Key_Escape);
    closing->closeWithProgram();
    // The three dialogs share one counter, so 1 also says that the two earlier ones have not run
    // their steps.
    QCOMPARE(steps, 1);
    m_app->dialogs.answerNext(QMessageBox::Ok);
    AxMessageBox(closing, QStringLiteral("无法停止"));
    QCOMPARE(m_app->dialogs.boxes().size(), 1);
    QVERIFY(!closing->hasHeldBoxes());
}

void TestMainFrame::releaseWaitsForWorkers()
{
    auto *busy = new BusyDialog(m_app->axtuneView());
    m_app->axtuneView()->openChildDialog(busy);
    QPointer<CChildDialog> guard(busy);
    busy->subWindow()->close();
    // The raw pointer stays valid during this wait because canRelease is still false. The view
    // hides the window first and asks the worker to stop afterwards.
    QTRY_VERIFY_WITH_TIMEOUT(busy->stopAsked, 5000);
    QVERIFY(!busy->subWindow()->isVisible()); // the window is gone from the screen
    // Its window is destroyed: the handle is stale, a repeated notice is ignored.
    QVERIFY(!CChildDialog::fromHandle(busy->handle()));
    // Cleared so that a second round of closing, set off by the repeated notice, would show as a
    // new request.
    busy->stopAsked = false;
    postMessage(m_app->axtuneView(), WM_CHILDDLG_CLOSED, busy->handle(), 0);
    QTest::qWait(4 * CAxtuneView::kCloseDelayMs);
    QVERIFY2(guard, "released while its worker could still run");
    QVERIFY(!busy->stopAsked);
    // No further notice is posted after this, so the view has to look again by itself until
    // canRelease allows the release.
    busy->running = false;
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 5000);
}

void TestMainFrame::exitAnsweredNoChangesNothing()
{
    QPointer<CMainFrame> f(m_app->mainFrame());
    f->EnableDriveCommands();
    m_app->command(res::ID_TRIAL_RUN)->trigger();
    m_app->dialogs.answerNext(QMessageBox::No);
    m_app->command(res::ID_EXIT)->trigger();
    QCOMPARE(m_app->dialogs.boxes().size(), 1);
    const auto box = m_app->dialogs.boxes().at(0);
    QCOMPARE(box.text, QStringLiteral("是否退出软件？"));
    QCOMPARE(box.caption, QStringLiteral("退出"));
    QCOMPARE(box.icon, QMessageBox::Question);
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
    // A Yes posts its close instead of running it at once, so a wrong close after No would appear
    // only once the event loop has run.
    QTest::qWait(20);
    QVERIFY(f && f->isVisible());
    QCOMPARE(f->m_bLinkActive, 1);
    QCOMPARE(dialogsOf(m_app->axtuneView()).size(), 1);
    QVERIFY(dialogsOf(m_app->axtuneView()).at(0)->isVisible());
}

void TestMainFrame::exitAnsweredYesCloses()
{
    QPointer<CMainFrame> f(m_app->mainFrame());
    m_app->dialogs.answerNext(QMessageBox::Yes);
    m_app->command(res::ID_EXIT)->trigger();
    QVERIFY(f && f->isVisible()); // the close is posted, not run at once
    QTRY_VERIFY_WITH_TIMEOUT(f.isNull(), 5000);
}

void TestMainFrame::titleBarCloseEndsWithoutAsking()
{
    QPointer<CMainFrame> f(m_app->mainFrame());
    // A child window is open during the close, so the test also covers closing the program with
    // one in place. No answer is queued: a question would fail the test.
    m_app->command(res::ID_CONNECT)->trigger();
    QVERIFY(f->close());
    QTRY_VERIFY_WITH_TIMEOUT(f.isNull(), 5000);
    QVERIFY(m_app->dialogs.boxes().isEmpty());
}

void TestMainFrame::signalClosesTheMainWindow_data()
{
    QTest::addColumn<int>("signo");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGINT") << SIGINT;
}

void TestMainFrame::signalClosesTheMainWindow()
{
    QFETCH(int, signo);
    QPointer<CMainFrame> f(m_app->mainFrame());
    struct sigaction before = {};
    // With no new action given, sigaction only reads the current one, which is compared again at
    // the end.
    QCOMPARE(sigaction(signo, nullptr, &before), 0);
    auto *quit = new CQuitSignals(f);
    // Checked before the signal is raised: without a handler the default action of these three
    // signals would end the test process itself.
    QVERIFY(quit->installed());
    // Every child window runs its close steps once: a shown one, one hidden
    // by Escape, and one whose close box ran them already.
    int shown = 0, hidden = 0, closed = 0;
    // The order of this list is the order in dlgs below, so index 1 is the dialog to hide and
    // index 2 the one to close. StepsDialog refuses release, so the closed one is still there when
    // the program ends and a second run of its steps would be counted.
    for (int *steps : {&shown, &hidden, &closed})
        m_app->axtuneView()->openChildDialog(new StepsDialog(m_app->axtuneView(), steps));
    const QList<CChildDialog *> dlgs = dialogsOf(m_app->axtuneView());
    QCOMPARE(dlgs.size(), 3);
    QTest::keyClick(dlgs[1], Qt::Key_Escape);
    dlgs[2]->subWindow()->close();
    QCOMPARE(closed, 1);

    // raise returns after the handler has run, so the next check sees exactly what the handler did
    // by itself.
    std::raise(signo);
    QVERIFY(f); // the handler only posts
    QTRY_VERIFY_WITH_TIMEOUT(f.isNull(), 5000);
    QCOMPARE(shown, 1);
    QCOMPARE(hidden, 1);
    QCOMPARE(closed, 1);
    QVERIFY(m_app->dialogs.boxes().isEmpty());
    // With the window gone, the handler from before is back.
    struct sigaction now = {};
    QCOMPARE(sigaction(signo, nullptr, &now), 0);
    QVERIFY(now.sa_handler == before.sa_handler);
}

void TestMainFrame::qtsOwnTextsAreChinese()
{
    // The standard buttons of every box, and Qt's dialogs, read Chinese.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Axtune"), QStringLiteral("是否退出软件？"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
    // Only the start of the text is compared, because a button label may go on with a shortcut
    // letter.
    QVERIFY2(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")),
             qPrintable(box.button(QMessageBox::Yes)->text()));
    QVERIFY(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")));
    QVERIFY(box.button(QMessageBox::Ok)->text().startsWith(QStringLiteral("确定")));
}

void TestMainFrame::idleTextAfterAFlyByText()
{
    CMainFrame *f = m_app->mainFrame();
    auto *bar = f->findChild<QStatusBar *>(idName(res::ID_STATUSBAR));
    QCOMPARE(bar->currentMessage(), QStringLiteral("就绪"));
    // Hovering a menu entry shows its status tip, and leaving it sends an
    // empty one.
    QStatusTipEvent hover(QStringLiteral("打开连接对话框"));
    // sendEvent delivers before it returns, so the text can be read straight away.
    QCoreApplication::sendEvent(f, &hover);
    QCOMPARE(bar->currentMessage(), QStringLiteral("打开连接对话框"));
    QStatusTipEvent leave{QString()};
    QCoreApplication::sendEvent(f, &leave);
    QCOMPARE(bar->currentMessage(), QStringLiteral("就绪"));
    // Clearing the bar directly sends no status tip event, so the idle text has to come back by
    // this way too.
    bar->clearMessage();
    QCOMPARE(bar->currentMessage(), QStringLiteral("就绪"));
}

void TestMainFrame::aboutBoxLinksOfAnInstalledProgram()
{
    // Installed: no database beside the program, the sample in ../share/axtune/.
    const QString dir = m_app->programDir();
    // For a program directory /x/prog the prefix is /x, and the installed files are looked for
    // under /x/share.
    const QString prefix = programdir::CutLastComponent(dir);
    QFile::remove(dir + QStringLiteral("/LumoDB.db"));
    QVERIFY(QDir().mkpath(prefix + QStringLiteral("/share/axtune")));
    QFile sample(prefix + QStringLiteral("/share/axtune/LumoDB.db"));
    QVERIFY(sample.open(QIODevice::WriteOnly));
    sample.close();
    CAboutDlg dlg(m_app->mainFrame());
    // Both addresses are read while the sample file exists. The folder is then removed before the
    // comparisons, so a failing one cannot leave it behind to make later tests look installed.
    const QUrl readme = dlg.readmeUrl(), docs = dlg.docsUrl();
    QDir(prefix + QStringLiteral("/share")).removeRecursively();
    QCOMPARE(readme, QUrl::fromLocalFile(prefix + QStringLiteral("/share/doc/axtune/README.md")));
    QCOMPARE(docs, QUrl::fromLocalFile(prefix + QStringLiteral("/share/doc/axtune/docs/")));
}

void TestMainFrame::aboutBoxLinkThatCannotOpen()
{
    CAboutDlg dlg(m_app->mainFrame());
    QList<QUrl> asked;
    // The opener is static and captures a local list, so it is reset right after the call, before
    // any check that could leave the function early.
    CAboutDlg::setUrlOpener([&asked](const QUrl &url) {
        asked << url;
        return false; // no desktop opener on this machine
    });
    m_app->dialogs.answerNext(QMessageBox::Ok);
    dlg.OpenLink(dlg.readmeUrl());
    CAboutDlg::setUrlOpener(nullptr);
    QCOMPARE(asked, QList<QUrl>{dlg.readmeUrl()});
    QCOMPARE(m_app->dialogs.boxes().size(), 1);
    // The box has to name the file, so that the user can open it by hand.
    QVERIFY2(m_app->dialogs.boxes()[0].text.contains(m_app->programDir() + QStringLiteral("/README.md")),
             qPrintable(m_app->dialogs.boxes()[0].text));
    QCOMPARE(m_app->dialogs.boxes()[0].caption, QStringLiteral("Axtune"));
    m_app->dialogs.clearBoxes();

    // An opener that works shows nothing.
    CAboutDlg::setUrlOpener([](const QUrl &) { return true; });
    dlg.OpenLink(dlg.docsUrl());
    CAboutDlg::setUrlOpener(nullptr);
    QVERIFY(m_app->dialogs.boxes().isEmpty());

    // A fixed-size box without a maximise button.
    QVERIFY(!(dlg.windowFlags() & Qt::WindowMaximizeButtonHint));
    dlg.show();
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
    dlg.hide();
}

void TestMainFrame::aboutBox()
{
    UrlRecorder recorder;
    // Sends file addresses to the recorder instead of the desktop. The recorder is a local object,
    // so the handler is unset before the checks that could return early.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    bool shown = false;
    m_app->dialogs.onModal = [&](QDialog *d) {
        shown = true;
        auto *about = qobject_cast<CAboutDlg *>(d);
        if (!about)
            return int(QDialog::Rejected);
        // The check macros leave with a plain return, which does not fit a function that returns
        // int. This inner lambda returns nothing, so a failed check ends it and the handler still
        // gives back a result.
        [&] {
            QCOMPARE(d->windowTitle(), QStringLiteral("关于 Axtune"));
            QStringList texts;
            for (QLabel *l : d->findChildren<QLabel *>())
                texts << l->text();
            QVERIFY(texts.contains(QStringLiteral("操作软件版本:Ver 1.10")));
            auto *picture = d->findChild<QLabel *>(QStringLiteral("picture163"));
            QVERIFY(picture && !picture->pixmap().isNull());
            auto *ok = d->findChild<QPushButton *>(idName(res::IDOK));
            QVERIFY(ok);
            QCOMPARE(ok->text(), QStringLiteral("确定"));
            for (int id : {res::IDC_LINK_README, res::IDC_LINK_DOCS}) {
                auto *link = d->findChild<QLabel *>(idName(id));
                QVERIFY(link);
                // Cut at the quotation marks, part 0 is the text before the first one and part 1
                // the address: from a href="docs" it takes docs.
                const QString href = link->text().section(u'"', 1, 1);
                emit link->linkActivated(href); // what a click on the link does
            }
            // Shown first, so that being invisible after the click proves that the OK button
            // closed it.
            d->show();
            ok->click();
            QVERIFY(!d->isVisible());
        }();
        return d->result();
    };
    m_app->command(res::ID_APP_ABOUT)->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QVERIFY(shown);
    const QString dir = m_app->programDir();
    QCOMPARE(recorder.urls, (QList<QUrl>{QUrl::fromLocalFile(dir + "/README.md"),
                                         QUrl::fromLocalFile(dir + "/docs/")}));
}

void TestMainFrame::plotBoxesGoThroughTheSeam()
{
    Plotix plot;
    plot.resize(300, 200);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    m_app->dialogs.answerNext(QMessageBox::Ok);
    // The click runs synchronously: a real modal box would stop the test here, while the queued
    // answer lets it return and the box can be read from the records.
    QTest::mouseClick(&plot, Qt::MiddleButton, {}, QPoint(100, 100));
    QCOMPARE(m_app->dialogs.boxes().size(), 1);
    QCOMPARE(m_app->dialogs.boxes()[0].text, QStringLiteral("OnMButtonUp is OK!"));
    QCOMPARE(m_app->dialogs.boxes()[0].caption, QStringLiteral("Axtune"));
}

void TestMainFrame::plotShowsTheProgramsStrings_data()
{
    QTest::addColumn<unsigned>("id");
    QTest::addColumn<bool>("shown");
    QTest::newRow("application title") << 57344u << true;
    QTest::newRow("document template") << 128u << true;
    QTest::newRow("not in the table") << 7u << false;
}

// The plot writes a text from the program's string table (in yellow) when
// asked to with WM_PLOT_SHOWTEXT; no channel is drawn, so yellow comes only
// from that text.
void TestMainFrame::plotShowsTheProgramsStrings()
{
    QFETCH(unsigned, id);
    QFETCH(bool, shown);
    Plotix plot;
    plot.resize(820, 360);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    plot.RefreshDisplay();
    auto yellowPixels = [&plot] {
        const QImage img = plot.grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = img.pixel(x, y);
                // Adds 1 for a yellow pixel and 0 otherwise. Pure yellow (255, 255, 0) counts;
                // white fails on its blue of 255. The margins let slightly blended glyph edges
                // count too.
                n += qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80;
            }
        return n;
    };
    // The starting count must be zero, or yellow found later could not be put down to the text.
    QCOMPARE(yellowPixels(), 0);
    postMessage(&plot, WM_PLOT_SHOWTEXT, id);
    // Delivers just the posted messages of this plot, now, without running the event loop for
    // anything else.
    QCoreApplication::sendPostedEvents(&plot, CPostedMessage::kType);
    // More than 10 pixels is enough to prove a text, since the exact number depends on the font.
    if (shown)
        QVERIFY(yellowPixels() > 10);
    else
        QCOMPARE(yellowPixels(), 0);
}

// QTEST_MAIN creates the QApplication that widgets need before the first test starts.
QTEST_MAIN(TestMainFrame)
#include "tst_app_mainframe.moc"
