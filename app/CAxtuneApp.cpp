#include "app/CAxtuneApp.h"

#include "app/CAboutDlg.h"
#include "app/CAxtuneDoc.h"
#include "app/CAxtuneView.h"
#include "app/CMainFrame.h"
#include "common/ProgramDir.h"
#include "ui/DialogSeam.h"
#include "ui/Pictures.h"
#include "ui/PlotDialogs.h"
#include "app/Resource.h"
#include "ui/StringTable.h"

#include "plot/Plotix.h"

#include <QAction>
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {
// Qt's own texts (the standard buttons 是/否/确定, the file and colour
// dialogs) in Chinese, as every other text of the program. Loaded once per
// process; without the translation file Qt's English texts stay.
void loadQtTranslation()
{
    static QTranslator *translator = nullptr;
    if (translator)
        return;
    auto *t = new QTranslator(QCoreApplication::instance());
    if (t->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(t);
        translator = t;
    } else {
        delete t;
    }
}
} // namespace

bool CAxtuneApp::ChooseDatabase(QStringList args)
{
    QString problem = programdir::TakeDatabaseOption(args);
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
    loadQtTranslation();
    QApplication::setWindowIcon(pictures::programIcon());
    RoutePlotDialogs();
    Plotix::setStringTable(LoadAppString);

    auto *frame = new CMainFrame;
    frame->setAttribute(Qt::WA_DeleteOnClose);
    if (!frame->Create()) {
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
