#pragma once
// What every window needs of the main frame: the one link object, the
// link-active flag and the enabling of the drive commands. The main frame
// implements it and registers itself; a window reaches it as m_pMainWnd
// without knowing the top of the program.

#include <QString>

class CLinkport;
class QWidget;

class CMainWnd {
public:
    // The registered main frame, null before one exists and after it is gone.
    static CMainWnd *instance();

    // The link object every drive call uses. Set once while the frame is made,
    // before any window or worker exists, and deleted only after every window
    // (and so every worker) is gone, so a worker may read it without a lock.
    CLinkport *m_pLinkport = nullptr;
    int m_bLinkActive = 0; // non-zero: the four drive commands are offered

    virtual void EnableDriveCommands() = 0;
    virtual void DisableDriveCommands() = 0;
    // The main window's caption ("AxtuneSoft", "AxtuneSoft[离线模式]").
    virtual void SetWindowText(const QString &text) = 0;
    // The main window itself, as the parent of boxes.
    virtual QWidget *mainWindow() = 0;
    // The program directory (see ProgramDir.h).
    QString GetExeDir() const;

protected:
    CMainWnd();
    virtual ~CMainWnd();
    CMainWnd(const CMainWnd &) = delete;
    CMainWnd &operator=(const CMainWnd &) = delete;
};
