/*
 * Starts the program: it takes the language and database options, then builds the main frame with
 * its document and view. ChooseLanguage and ChooseDatabase show a message and return false on a
 * bad option, so the caller can stop. ChooseLanguage has to run before InitInstance, which
 * installs the language it stored.
 */
#include "app/CAxtuneApp.h"

#include "app/CAboutDlg.h"
#include "app/CAxtuneDoc.h"
#include "app/CAxtuneView.h"
#include "app/CMainFrame.h"
#include "common/ProgramDir.h"
#include "ui/DialogSeam.h"
#include "ui/Language.h"
#include "ui/Pictures.h"
#include "ui/PlotDialogs.h"
#include "app/Resource.h"
#include "ui/StringTable.h"

#include "plot/Plotix.h"

#include <QAction>
#include <QApplication>
#include <cstdio>

namespace {
// Empty when no language was given; ChosenLanguage then goes by the locale variables of the
// environment.
std::optional<language::Language> s_chosenLanguage;
} // namespace

// args is a copy, so the caller's list keeps its options.
bool CAxtuneApp::ChooseLanguage(QStringList args)
{
    const QString problem = language::TakeLanguageOption(args, &s_chosenLanguage);
    if (problem.isEmpty())
        return true;
    AxMessageBox(nullptr, problem);
    return false;
}

language::Language CAxtuneApp::ChosenLanguage()
{
    if (s_chosenLanguage)
        return *s_chosenLanguage;
    return language::FromLocaleName(
        language::MessagesLocaleName([](const char *var) { return qEnvironmentVariable(var); }));
}

bool CAxtuneApp::ChooseDatabase(QStringList args)
{
    QString problem = programdir::TakeDatabaseOption(args);
    // The second check runs only when the option itself was fine, so the first problem is the one
    // shown.
    if (problem.isEmpty())
        problem = programdir::GivenDatabaseProblem();
    if (problem.isEmpty())
        return true;
    AxMessageBox(nullptr, QStringLiteral("Connection error:") + problem);
    return false;
}

bool CAxtuneApp::InitInstance()
{
    QCoreApplication::setApplicationName(kAppTitle);
    // Comes before the frame, since windows look up their tr() texts while they are built. A
    // missing translation is reported on stderr and does not stop the start.
    if (!language::Install(ChosenLanguage()))
        std::fprintf(
            stderr,
            "Axtune: no English translation found (translations/axtune_en.qm); the windows stay Chinese\n");
    QApplication::setWindowIcon(pictures::programIcon());
    RoutePlotDialogs();
    Plotix::setStringTable(LoadAppString);

    auto *frame = new CMainFrame;
    frame->setAttribute(Qt::WA_DeleteOnClose);
    if (!frame->Create()) {
        // WA_DeleteOnClose acts only on closing, and this frame was never shown, so it is deleted
        // by hand.
        delete frame;
        return false;
    }
    new CAxtuneDoc(frame);
    frame->SetActiveView(new CAxtuneView(frame));
    connect(frame->commandAction(res::ID_APP_ABOUT), &QAction::triggered, this,
            &CAxtuneApp::OnAppAbout);

    frame->showMaximized();
    frame->setWindowTitle(QStringLiteral("AxtuneSoft"));
    return true;
}

CMainFrame *CAxtuneApp::mainWindow() const { return CMainFrame::mainFrame(); }

void CAxtuneApp::OnAppAbout()
{
    CAboutDlg dlg(mainWindow());
    AxExecModal(&dlg);
}
