#pragma once
// The main frame: menu, toolbar, status bar, and the link state that every
// drive call shares (the one CLinkport and the link-active flag).

#include <QHash>
#include <QMainWindow>
#include <functional>

class CAxtuneView;
class CLinkport;
class QAction;
class QStatusBar;
class QToolBar;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // The frame's creation: menu, toolbar, status bar and the link object.
    // False when a part of it could not be made.
    bool Create();

    // The application's main window (null before one exists).
    static CMainFrame *mainFrame();

    CLinkport *m_pLinkport = nullptr; // owned; read by every drive call

    void EnableDriveCommands();
    void DisableDriveCommands();

    // The program directory: the running program's path cut before its last
    // path separator, without a trailing one.
    QString GetExeDir() const;
    static QString CutLastComponent(const QString &path);
    // Where the running program's path comes from; by default the system's
    // report of the executable. A test points it at a program path of its own.
    static void setProgramPathSource(std::function<QString()> source);

    void SetActiveView(CAxtuneView *view);
    CAxtuneView *GetActiveView() const { return m_pView; }

    // The action of a command id (32771 ...); also found as its object name.
    QAction *commandAction(int id) const { return m_actions.value(id, nullptr); }

protected:
    bool event(QEvent *e) override;

private:
    void createMenu();
    bool createToolBar();
    bool createStatusBar();
    // Command-update handlers, run when a menu drops down and when the
    // link-active flag changes.
    void OnUpdateAlwaysEnabled();
    void OnUpdateDriveCommand();

    QStatusBar *m_wndStatusBar = nullptr;
    QToolBar *m_wndToolBar = nullptr;

public:
    int m_bLinkActive = 0; // non-zero: the four drive commands are offered

private:
    CAxtuneView *m_pView = nullptr;
    QHash<int, QAction *> m_actions;
};
