/*
 * Builds the main window around one table of command actions, m_actions, which the menu fills and
 * the toolbar and the view then share. Create runs first and makes the menu, the bars, the link
 * object and its watch. SetActiveView follows, because it connects actions that Create has made.
 * The link-active flag decides whether the drive commands are enabled, and signals from the link
 * watch feed the status bar. Exit command, logout and event loop end all go through close(), so
 * closeEvent is where the child dialogs get their close steps.
 */
#include "app/CMainFrame.h"

#include "app/CAxtuneView.h"
#include "link/CLinkWatch.h"
#include "ui/LinkState.h"
#include "ui/Pictures.h"
#include "app/Resource.h"
#include "common/PostedMessage.h"
#include "linkport/CLinkport.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {
// Set by the constructor and cleared by the destructor of the same frame.
CMainFrame *s_pMainFrame = nullptr;

// The macro only marks the text for translation; tr(kIdleText) looks it up when it is shown.
const char *const kIdleText = QT_TRANSLATE_NOOP("CMainFrame", "就绪");
// How long the message pane tells of a lost or returned link.
constexpr int kLinkNoticeMs = 10000;

// Connecting and exiting are left out, since they must work without a link.
constexpr int kDriveCommands[] = {res::ID_PARAMETERS, res::ID_TRIAL_RUN, res::ID_WAVE_MONITOR,
                                  res::ID_ALARMS};
} // namespace

CMainFrame::CMainFrame()
{
    // This is a process-wide value, so constructing a frame resets it for every user of the count.
    g_nParamCount = 160;
    s_pMainFrame = this;
    setObjectName(QStringLiteral("MainFrame"));
}

CMainFrame::~CMainFrame()
{
    // The view's dialogs go first: their workers may still use the link.
    delete m_pView;
    // closeEvent and the window menu test this pointer, so it must not keep the deleted view's
    // address.
    m_pView = nullptr;
    // The watch was given the link object's pointer, so it goes while that object still exists.
    delete m_pLinkWatch;
    // The link object's destructor releases a port that is still open.
    delete m_pLinkport;
    // Cleared last, so that code run by the deletions above can still find the frame through
    // mainFrame().
    if (s_pMainFrame == this)
        s_pMainFrame = nullptr;
}

CMainFrame *CMainFrame::mainFrame() { return s_pMainFrame; }

bool CMainFrame::Create()
{
    // The menu must come first: createToolBar looks its actions up and fails if one is absent.
    createMenu();
    if (!createToolBar() || !createStatusBar())
        return false;
    m_pLinkport = new CLinkport;
    m_pLinkport->ConfigCom("COM1", "9600", "8", "NONe", "1");
    m_pLinkWatch = new CLinkWatch(m_pLinkport, this);
    connect(m_pLinkWatch, &CLinkWatch::linkLost, this,
            [this](const QString &port) { showLinkState(linkLostText(port)); });
    connect(m_pLinkWatch, &CLinkWatch::linkBack, this,
            [this](const QString &port) { showLinkState(linkBackText(port)); });
    // The empty text hides the link pane but leaves a notice already in the message pane to run
    // out.
    connect(m_pLinkWatch, &CLinkWatch::linkReset, this, [this] { showLinkState(QString()); });
    // A desktop logout, and an end of the event loop that no close started,
    // end the program through the main window's close as well.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this] { close(); });
    connect(qGuiApp, &QCoreApplication::aboutToQuit, this, [this] { close(); });
    // A new QAction is enabled, so without these two calls the toolbar would offer the drive
    // commands whatever the flag says, until a menu dropped down.
    OnUpdateAlwaysEnabled();
    OnUpdateDriveCommand();
    return true;
}

void CMainFrame::createMenu()
{
    // Makes one action per command id. Menu entry and toolbar button share it, so enabling or
    // connecting it once covers both.
    auto addCommand = [this](QMenu *menu, int id, const QString &text) {
        QAction *a = menu->addAction(text);
        a->setObjectName(idName(id));
        m_actions.insert(id, a);
        return a;
    };
    menuBar()->setObjectName(idName(res::IDR_MAINFRAME));
    QMenu *comm = menuBar()->addMenu(tr("通信"));
    addCommand(comm, res::ID_CONNECT, tr("连接伺服"));
    addCommand(comm, res::ID_EXIT, tr("退出"));
    QMenu *show = menuBar()->addMenu(tr("显示"));
    addCommand(show, res::ID_PARAMETERS, tr("参数管理"));
    addCommand(show, res::ID_TRIAL_RUN, tr("试运行"));
    addCommand(show, res::ID_WAVE_MONITOR, tr("波形显示"));
    addCommand(show, res::ID_ALARMS, tr("警报"));
    createWindowMenu();
    QMenu *help = menuBar()->addMenu(tr("帮助"));
    addCommand(help, res::ID_APP_ABOUT, tr("关于 Axtune(&A)..."));
    for (QMenu *m : {comm, show, help}) {
        connect(m, &QMenu::aboutToShow, this, [this] {
            OnUpdateAlwaysEnabled();
            OnUpdateDriveCommand();
        });
    }
}

// These actions stay out of m_actions and reach the view through m_pView when triggered, because
// the view is set only after the menu exists.
void CMainFrame::createWindowMenu()
{
    QMenu *menu = menuBar()->addMenu(tr("窗口"));
    menu->setObjectName(QStringLiteral("WindowMenu"));
    QAction *cascade = menu->addAction(tr("层叠"));
    cascade->setObjectName(QStringLiteral("WindowCascade"));
    QAction *tile = menu->addAction(tr("平铺"));
    tile->setObjectName(QStringLiteral("WindowTile"));
    connect(cascade, &QAction::triggered, this, [this] {
        if (m_pView)
            m_pView->cascadeSubWindows();
    });
    connect(tile, &QAction::triggered, this, [this] {
        if (m_pView)
            m_pView->tileSubWindows();
    });
    // The open windows, listed afresh each time the menu drops down; the
    // active one is ticked.
    connect(menu, &QMenu::aboutToShow, this, [this, menu, cascade, tile] {
        // actions() returns a copy, so entries can be removed while looping. The old separator
        // goes too, otherwise one more would pile up at each opening.
        for (QAction *a : menu->actions())
            if (a != cascade && a != tile)
                menu->removeAction(a), a->deleteLater();
        const QList<QMdiSubWindow *> windows =
            m_pView ? m_pView->openWindows() : QList<QMdiSubWindow *>();
        cascade->setEnabled(!windows.isEmpty());
        tile->setEnabled(!windows.isEmpty());
        if (windows.isEmpty())
            return;
        menu->addSeparator();
        int n = 0;
        for (QMdiSubWindow *w : windows) {
            // The ampersand makes the digit after it the entry's shortcut key: the second window's
            // entry is "&2 " followed by its title.
            QAction *a = menu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(w->windowTitle()));
            a->setCheckable(true);
            a->setChecked(w == m_pView->activeSubWindow());
            // The view may destroy the window on a timer while the menu is open, so the entry
            // holds a guarded pointer.
            QPointer<QMdiSubWindow> guard(w);
            connect(a, &QAction::triggered, this, [this, guard] {
                if (guard && m_pView)
                    m_pView->raiseWindow(guard);
            });
        }
    });
}

bool CMainFrame::createToolBar()
{
    m_wndToolBar = new QToolBar(this);
    m_wndToolBar->setObjectName(idName(res::ID_TOOLBAR));
    m_wndToolBar->setMovable(true);
    m_wndToolBar->setFloatable(true);
    m_wndToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_wndToolBar->setIconSize(QSize(35, 35));
    m_wndToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(14);
    m_wndToolBar->setFont(font);

    const std::pair<int, int> buttons[] = {
        {res::ID_CONNECT, res::IDI_CONNECT},         {res::ID_PARAMETERS, res::IDI_PARAMETERS},
        {res::ID_TRIAL_RUN, res::IDI_TRIAL_RUN},     {res::ID_WAVE_MONITOR, res::IDI_WAVE_MONITOR},
        {res::ID_ALARMS, res::IDI_ALARMS},           {res::ID_EXIT, res::IDI_EXIT}};
    for (const auto &[command, icon] : buttons) {
        QAction *a = m_actions.value(command);
        if (!a)
            return false;
        // The icon is set on the shared action, so it belongs to the menu entry as well.
        a->setIcon(pictures::icon(icon, QSize(35, 35)));
        m_wndToolBar->addAction(a);
    }
    // Button width: the first button's natural width plus 20 pixels.
    QWidget *first = m_wndToolBar->widgetForAction(m_actions.value(res::ID_CONNECT));
    if (!first)
        return false;
    // All buttons get this one size: a natural width of 43 gives 63 pixels, with the height
    // unchanged.
    const QSize button(first->sizeHint().width() + 20, first->sizeHint().height());
    for (QAction *a : m_wndToolBar->actions()) {
        if (QWidget *w = m_wndToolBar->widgetForAction(a))
            w->setFixedSize(button);
    }
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
    return true;
}

bool CMainFrame::createStatusBar()
{
    m_wndStatusBar = new QStatusBar(this);
    m_wndStatusBar->setObjectName(idName(res::ID_STATUSBAR));
    setStatusBar(m_wndStatusBar);
    // The idle text comes back whenever a fly-by text (a command's status
    // tip) ends, as a frame window's message pane does.
    m_wndStatusBar->showMessage(tr(kIdleText));
    // Showing the idle text emits messageChanged again, but with a non-empty text, so the handler
    // does not loop.
    connect(m_wndStatusBar, &QStatusBar::messageChanged, m_wndStatusBar, [this](const QString &text) {
        if (text.isEmpty())
            m_wndStatusBar->showMessage(tr(kIdleText));
    });
    // The link's state after its port went away; empty and hidden until then.
    m_wndLinkPane = new QLabel(m_wndStatusBar);
    m_wndLinkPane->setObjectName(QStringLiteral("pane_link"));
    m_wndLinkPane->setFrameShape(QFrame::Panel);
    m_wndLinkPane->setFrameShadow(QFrame::Sunken);
    m_wndLinkPane->hide();
    // A permanent widget is not covered by temporary messages, so the link's state stays readable
    // beside them.
    m_wndStatusBar->addPermanentWidget(m_wndLinkPane);
    // The key-lock indicator panes. Qt cannot read the lock keys' state on
    // every platform, so they are shown dimmed, as the indicators look when off.
    for (const char *pane : {"CAP", "NUM", "SCRL"}) {
        auto *label = new QLabel(QString::fromLatin1(pane), m_wndStatusBar);
        label->setObjectName(QStringLiteral("pane_") + QString::fromLatin1(pane));
        label->setEnabled(false);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        m_wndStatusBar->addPermanentWidget(label);
    }
    return true;
}

QString CMainFrame::linkLostText(const QString &port)
{
    return tr("通信中断：串口 %1 已断开").arg(port);
}

QString CMainFrame::linkBackText(const QString &port)
{
    return tr("通信恢复：串口 %1 已重新打开").arg(port);
}

// The pane keeps the text until the next change, while the message pane shows it for kLinkNoticeMs
// and then falls back to the idle text.
void CMainFrame::showLinkState(const QString &text)
{
    m_wndLinkPane->setText(text);
    m_wndLinkPane->setVisible(!text.isEmpty());
    if (!text.isEmpty())
        m_wndStatusBar->showMessage(text, kLinkNoticeMs);
}

void CMainFrame::OnUpdateAlwaysEnabled()
{
    for (int id : {res::ID_CONNECT, res::ID_EXIT})
        if (QAction *a = m_actions.value(id))
            a->setEnabled(true);
}

void CMainFrame::OnUpdateDriveCommand()
{
    for (int id : kDriveCommands)
        if (QAction *a = m_actions.value(id))
            a->setEnabled(m_bLinkActive != 0);
}

// The toolbar has no drop-down moment to refresh at, so the actions are updated as soon as the
// flag changes.
void CMainFrame::EnableDriveCommands()
{
    m_bLinkActive = 1;
    OnUpdateDriveCommand();
}

// Only the commands are disabled; child dialogs already open stay open.
void CMainFrame::DisableDriveCommands()
{
    m_bLinkActive = 0;
    OnUpdateDriveCommand();
}

// Call it once, after Create: a repeated call with the same view would connect each action twice,
// and one click would then open two dialogs.
void CMainFrame::SetActiveView(CAxtuneView *view)
{
    m_pView = view;
    setCentralWidget(view);
    connect(m_actions.value(res::ID_CONNECT), &QAction::triggered, view, &CAxtuneView::OnConnect);
    connect(m_actions.value(res::ID_PARAMETERS), &QAction::triggered, view,
            &CAxtuneView::OnParameters);
    connect(m_actions.value(res::ID_TRIAL_RUN), &QAction::triggered, view,
            &CAxtuneView::OnTrialRun);
    connect(m_actions.value(res::ID_WAVE_MONITOR), &QAction::triggered, view,
            &CAxtuneView::OnWaveMonitor);
    connect(m_actions.value(res::ID_ALARMS), &QAction::triggered, view, &CAxtuneView::OnAlarms);
    connect(m_actions.value(res::ID_EXIT), &QAction::triggered, view, &CAxtuneView::OnExit);
}

// closeChildDialogs returns no result, so a child dialog cannot veto the close here.
void CMainFrame::closeEvent(QCloseEvent *e)
{
    if (m_pView)
        m_pView->closeChildDialogs();
    QMainWindow::closeEvent(e);
}

bool CMainFrame::event(QEvent *e)
{
    // The view's exit command posts this message, so the close runs from the event loop and not
    // inside the menu action.
    if (CPostedMessage::messageOf(e) == WM_CLOSE) {
        close();
        return true;
    }
    return QMainWindow::event(e);
}
