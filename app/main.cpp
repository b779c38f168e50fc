// Axtune: commissioning and tuning of a servo drive over its serial link.
#include "app/CAxtuneApp.h"
#include "app/CMainFrame.h"
#include "app/CQuitSignals.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!CAxtuneApp::ChooseLanguage(QApplication::arguments())
        || !CAxtuneApp::ChooseDatabase(QApplication::arguments()))
        return 1;
    CAxtuneApp theApp;
    if (!theApp.InitInstance())
        return 1;
    // A signal to end the program closes the main window, which stops what
    // the windows started.
    new CQuitSignals(theApp.mainWindow());
    return app.exec();
}
