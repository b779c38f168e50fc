/*
 * Starts the program inside a freshly emptied directory and takes it down again. The constructor
 * sets the program path before InitInstance runs, so start-up already looks there. The accessors
 * go through a guarded pointer and give null when start-up failed or the window is gone.
 */
#include "AppFixture.h"

#include "app/CAxtuneView.h"
#include "app/CMainFrame.h"
#include "ui/LinkState.h"
#include "ui/ProgramDir.h"

#include <QAction>
#include <QDir>

AppFixture::AppFixture(const QString &programDir, bool withSettingsDir)
{
    QDir work(QDir::currentPath());
    work.mkpath(programDir);
    m_programDir = work.absoluteFilePath(programDir);
    QDir(m_programDir).removeRecursively();
    work.mkpath(programDir);
    if (withSettingsDir)
        work.mkpath(programDir + QStringLiteral("/Settings"));
    const QString exe = m_programDir + QStringLiteral("/Axtune");
    programdir::setProgramPathSource([exe] { return exe; });

    // The link state as a fresh process has it.
    g_strModel.clear();
    g_nDeviceNo = 0;
    g_nParamCount = 0;
    if (m_app.InitInstance())
        m_frame = m_app.mainWindow();
}

AppFixture::~AppFixture()
{
    // The guarded pointer is null once the window has been destroyed, and deleting null does
    // nothing.
    delete m_frame.data();
    programdir::setProgramPathSource(nullptr);
}

CMainWnd *AppFixture::frame() const { return m_frame.data(); }

QMdiArea *AppFixture::view() const { return axtuneView(); }

CAxtuneView *AppFixture::axtuneView() const { return m_frame ? m_frame->GetActiveView() : nullptr; }

int AppFixture::closeDelayMs() { return CAxtuneView::kCloseDelayMs; }

QAction *AppFixture::command(int id) const { return m_frame ? m_frame->commandAction(id) : nullptr; }
