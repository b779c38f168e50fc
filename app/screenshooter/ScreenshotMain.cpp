// axtune_screenshot: starts the program as Axtune does, opens the connection
// dialog and writes a picture of the main window to the file named on the
// command line. tools/screenshot runs it headless for the documentation.
//
// With --drive PORT [--model NAME] [--device N] it connects to the drive on
// PORT first, as the connection dialog would, and --command ID opens the
// window of that command instead of the connection dialog (several open
// in turn, each cascaded from the last); --window ENTRY then chooses an
// entry of the 窗口 menu (层叠, 平铺, a window's caption). Then --set
// PATH=TEXT, --click PATH, --wait PATH=TEXT, --wait-enabled PATH (until the
// control can be used), --resize PATH=WxH (the child window holding PATH),
// --hold PATH (a button pressed and kept down) and --pause PATH=MS (a time
// let pass) act on the window's controls, in the order given (see
// ScreenshotSteps.h), before the picture is taken.
// --wave-seconds S (with the wave monitor's command) then polls the drive's
// trial moves for S seconds before the picture (see ScreenshotWave.h).
// --menu PATH=ENTRY, --cursors PATH=CHANNEL and --drag PATH=X0,Y0,X1,Y1 act
// on a plot, and --shot FILE writes the main window's picture at that step.
// --open-file PATH answers a file dialog with PATH and every message box
// with its first button (its text goes to stderr), so a step can load a
// file; given more than once, the dialogs take the paths in order and the
// last answers the rest. With it, other modal dialogs (the picture size) are
// accepted as they open.
#include "app/CAxtuneApp.h"
#include "app/CMainFrame.h"
#include "app/Resource.h"
#include "app/screenshooter/ScreenshotSteps.h"
#include "app/screenshooter/ScreenshotWave.h"
#include "ui/DialogSeam.h"
#include "ui/LinkState.h"
#include "linkport/CLinkport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace {

// Chooses an entry of the main frame's 窗口 menu as a user would: the menu
// drops down (its window list made afresh), then the entry of that text,
// or the window of that caption ("&2 波形显示" for "波形显示").
bool chooseWindowEntry(CMainFrame *frame, const QString &entry)
{
    auto *menu = frame->menuBar()->findChild<QMenu *>(QStringLiteral("WindowMenu"));
    if (!menu)
        return false;
    emit menu->aboutToShow();
    for (QAction *a : menu->actions()) {
        const QString text = a->text();
        if (text == entry || (text.startsWith(u'&') && text.section(u' ', 1) == entry)) {
            a->trigger();
            return true;
        }
    }
    return false;
}
std::optional<ScreenshotStep::Kind> stepKind(const std::string &opt)
{
    static const std::pair<const char *, ScreenshotStep::Kind> kinds[] = {
        {"--set", ScreenshotStep::Set},         {"--click", ScreenshotStep::Click},
        {"--wait", ScreenshotStep::Wait},       {"--wait-enabled", ScreenshotStep::Enabled},
        {"--menu", ScreenshotStep::Menu},
        {"--cursors", ScreenshotStep::Cursors}, {"--drag", ScreenshotStep::Drag},
        {"--shot", ScreenshotStep::Shot},       {"--resize", ScreenshotStep::Resize},
        {"--hold", ScreenshotStep::Hold},       {"--pause", ScreenshotStep::Pause}};
    for (const auto &k : kinds)
        if (opt == k.first)
            return k.second;
    return std::nullopt;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: axtune_screenshot OUTPUT.png [WIDTH HEIGHT] [--drive PORT] [--model NAME]\n"
                             "       [--device N] [--command ID]... [--window ENTRY]... [--set PATH=TEXT] [--click PATH] [--wait PATH=TEXT]\n"
                             "       [--wait-enabled PATH] [--resize PATH=WxH] [--hold PATH] [--pause PATH=MS]...\n"
                             "       [--menu PATH=ENTRY] [--cursors PATH=CHANNEL] [--drag PATH=X0,Y0,X1,Y1] [--shot FILE]...\n"
                             "       [--wave-seconds S] [--open-file PATH]... [--lang en|zh]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    int next = 2;
    int width = 1100, height = 700;
    if (argc > 3 && argv[2][0] != '-') {
        width = std::atoi(argv[2]);
        height = std::atoi(argv[3]);
        next = 4;
    }
    const char *drive = nullptr;
    QList<int> commands;
    QStringList windowEntries;
    QList<ScreenshotStep> steps;
    int waveSeconds = 0;
    QStringList openFiles;
    for (; next + 1 < argc; next += 2) {
        const std::string opt = argv[next];
        if (opt == "--drive")
            drive = argv[next + 1];
        else if (opt == "--model")
            g_strModel = QString::fromLocal8Bit(argv[next + 1]);
        else if (opt == "--device")
            g_nDeviceNo = static_cast<std::int16_t>(std::atoi(argv[next + 1]));
        else if (opt == "--command")
            commands << std::atoi(argv[next + 1]);
        else if (opt == "--window")
            windowEntries << QString::fromLocal8Bit(argv[next + 1]);
        else if (opt == "--open-file")
            openFiles << QString::fromLocal8Bit(argv[next + 1]);
        else if (opt == "--lang") {
            if (!CAxtuneApp::ChooseLanguage(
                    {QStringLiteral("--lang"), QString::fromLocal8Bit(argv[next + 1])}))
                return 2;
        } else if (opt == "--wave-seconds")
            waveSeconds = std::atoi(argv[next + 1]);
        else if (const auto kind = stepKind(opt)) {
            ScreenshotStep s;
            if (!parseScreenshotStep(*kind, QString::fromLocal8Bit(argv[next + 1]), &s))
                break;
            steps << s;
        } else
            break;
    }
    if (next < argc) {
        std::fprintf(stderr, "axtune_screenshot: unknown option %s\n", argv[next]);
        return 2;
    }
    if (!openFiles.isEmpty()) {
        DialogHooks hooks;
        hooks.fileDialog = [openFiles, next = 0](const FileDialogRequest &) mutable {
            return openFiles[std::min(next++, int(openFiles.size()) - 1)];
        };
        hooks.modalDialog = [](QDialog *) { return int(QDialog::Accepted); };
        hooks.messageBox = [](const MessageBoxRequest &r) {
            std::fprintf(stderr, "axtune_screenshot: box \"%s\"\n", qPrintable(r.text));
            return QMessageBox::Ok;
        };
        setDialogHooks(hooks);
    }
    CAxtuneApp theApp;
    if (!theApp.InitInstance())
        return 1;
    CMainFrame *frame = theApp.mainWindow();
    // A headless screen is small; give the window the picture's size.
    frame->showNormal();
    frame->setGeometry(0, 0, width, height);
    if (drive) {
        CLinkport *link = frame->m_pLinkport;
        link->SetReceiveTimeOut(200);
        link->ConfigCom(drive, "115200", "8", "ODD", "1");
        if (!link->OpenCom()) {
            std::fprintf(stderr, "axtune_screenshot: cannot open %s: %s\n", drive,
                         link->LastOpenError().c_str());
            return 1;
        }
        link->SetCurrentUseMode(1);
        frame->EnableDriveCommands();
    }
    if (commands.isEmpty())
        commands << res::ID_CONNECT;
    for (int command : commands) {
        QAction *action = frame->commandAction(command);
        if (!action) {
            std::fprintf(stderr, "axtune_screenshot: no command %d\n", command);
            return 2;
        }
        action->trigger();
    }
    for (const QString &entry : windowEntries) {
        if (!chooseWindowEntry(frame, entry)) {
            std::fprintf(stderr, "axtune_screenshot: no 窗口 entry %s\n", qPrintable(entry));
            return 2;
        }
    }
    int rc = 1;
    runScreenshotSteps(frame, steps, [&](bool ok) {
        if (!ok) {
            QApplication::quit();
            return;
        }
        if (waveSeconds > 0 && !(drive && startWaveScene(frame->centralWidget(),
                                                         frame->m_pLinkport, deviceAddress()))) {
            std::fprintf(stderr, "axtune_screenshot: --wave-seconds needs --drive and the wave monitor\n");
            QApplication::quit();
            return;
        }
        QTimer::singleShot(waveSeconds > 0 ? waveSeconds * 1000 : 300, frame, [&] {
            rc = frame->grab().save(out) ? 0 : 1;
            if (rc)
                std::fprintf(stderr, "axtune_screenshot: cannot write %s\n", argv[1]);
            QApplication::quit();
        });
    });
    app.exec();
    return rc;
}
