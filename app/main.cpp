// Axtune: commissioning and tuning of a servo drive over its serial link.
#include "app/CAxtuneApp.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    CAxtuneApp theApp;
    if (!theApp.InitInstance())
        return 1;
    return app.exec();
}
