// axtune_screenshot: starts the program as Axtune does, opens the connection
// dialog and writes a picture of the main window to the file named on the
// command line. tools/screenshot runs it headless for the documentation.
#include "app/CAxtuneApp.h"
#include "app/CMainFrame.h"
#include "app/Resource.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: axtune_screenshot OUTPUT.png [WIDTH HEIGHT]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const int width = argc > 3 ? std::atoi(argv[2]) : 1100;
    const int height = argc > 3 ? std::atoi(argv[3]) : 700;
    CAxtuneApp theApp;
    if (!theApp.InitInstance())
        return 1;
    CMainFrame *frame = theApp.mainWindow();
    // A headless screen is small; give the window the picture's size.
    frame->showNormal();
    frame->setGeometry(0, 0, width, height);
    frame->commandAction(res::ID_CONNECT)->trigger();
    int rc = 1;
    QTimer::singleShot(300, frame, [&] {
        rc = frame->grab().save(out) ? 0 : 1;
        if (rc)
            std::fprintf(stderr, "axtune_screenshot: cannot write %s\n", argv[1]);
        QApplication::quit();
    });
    app.exec();
    return rc;
}
