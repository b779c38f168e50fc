#pragma once
// A started program for a test: the main frame, its view and the link state
// as CAxtuneApp::InitInstance makes them, with the program directory placed
// in the test's own working directory (so parallel tests never share a
// settings file) and every modal window answered by the interceptor.

#include "DialogInterceptor.h"

#include "app/CAxtuneApp.h"
#include "app/CMainFrame.h"
#include "app/Resource.h" // the command ids tests trigger

#include <QMdiArea>
#include <QPointer>
#include <QString>

class CAxtuneView;
class CMainFrame;
class CMainWnd;
class QAction;
class QMdiArea;

class AppFixture {
public:
    // programDir: created below the working directory; withSettingsDir makes
    // its Settings folder, as the build does beside the real program.
    explicit AppFixture(const QString &programDir = QStringLiteral("prog"),
                        bool withSettingsDir = true);
    ~AppFixture();

    bool started() const { return !m_frame.isNull(); }
    // The main frame as every window sees it, and as the top of the program.
    CMainWnd *frame() const;
    CMainFrame *mainFrame() const { return m_frame; }
    // The view that hosts the child windows.
    QMdiArea *view() const;
    CAxtuneView *axtuneView() const;
    // How long the view waits after a close notice before it destroys a window.
    static int closeDelayMs();
    QAction *command(int id) const;
    QString programDir() const { return m_programDir; }
    QString settingsFile() const { return m_programDir + QStringLiteral("/Settings/Setting.ini"); }

    DialogInterceptor dialogs;

private:
    CAxtuneApp m_app;
    QPointer<CMainFrame> m_frame;
    QString m_programDir;
};
