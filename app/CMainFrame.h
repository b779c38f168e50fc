#pragma once
// The main frame: menu, toolbar, status bar, and the link state that every
// drive call shares (the one CLinkport and the link-active flag).

#include "ui/MainWnd.h"

#include <QHash>
#include <QMainWindow>

class CAxtuneView;
class CLinkWatch;
class QLabel;
class QAction;
class QStatusBar;
class QToolBar;

class CMainFrame : public QMainWindow, public CMainWnd {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // The frame's creation: menu, toolbar, status bar and the link object.
    // False when a part of it could not be made.
    bool Create();

    // The application's main window (null before one exists).
    static CMainFrame *mainFrame();

    // CMainWnd: the link object (m_pLinkport, owned), the link-active flag
    // and the drive commands.
    void EnableDriveCommands() override;
    void DisableDriveCommands() override;
    void SetWindowText(const QString &text) override { setWindowTitle(text); }
    QWidget *mainWindow() override { return this; }

    void SetActiveView(CAxtuneView *view);
    CAxtuneView *GetActiveView() const { return m_pView; }

    // The action of a command id (32771 ...); also found as its object name.
    QAction *commandAction(int id) const { return m_actions.value(id, nullptr); }

    // The status bar's texts of a port that went away and came back.
    static QString linkLostText(const QString &port);
    static QString linkBackText(const QString &port);

protected:
    bool event(QEvent *e) override;
    // However the main window closes (退出, the window manager's close box,
    // a desktop logout, a signal to end the program), every child window
    // runs its own close steps first: a trial move is stopped.
    void closeEvent(QCloseEvent *e) override;

private:
    void createMenu();
    // 窗口: 层叠, 平铺 and the list of the view's open windows.
    void createWindowMenu();
    bool createToolBar();
    bool createStatusBar();
    // Command-update handlers, run when a menu drops down and when the
    // link-active flag changes.
    void OnUpdateAlwaysEnabled();
    void OnUpdateDriveCommand();
    // Shows the link's state in its status bar pane and, for a while, in
    // the message pane; an empty text clears the pane.
    void showLinkState(const QString &text);

    QStatusBar *m_wndStatusBar = nullptr;
    QToolBar *m_wndToolBar = nullptr;
    QLabel *m_wndLinkPane = nullptr;
    CLinkWatch *m_pLinkWatch = nullptr;

    CAxtuneView *m_pView = nullptr;
    QHash<int, QAction *> m_actions;
};
