// consumer PTY REG: reads register REG of drive 1 on PTY through Linkport and
// draws a Plotix plot into a picture; prints "REG=VALUE plot WxH".
#include "linkport/CLinkport.h"
#include "plot/Plotix.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    CLinkport link;
    if (!link.ConfigCom(argv[1], "9600", "8", "ODD", "1") || !link.OpenCom()) {
        std::fprintf(stderr, "consumer: cannot open %s: %s\n", argv[1], link.LastOpenError().c_str());
        return 1;
    }
    const int reg = std::atoi(argv[2]);
    const int value = link.ReadValue(1, static_cast<uint16_t>(reg));
    Plotix plot;
    const QImage picture = plot.GetPicture(QSize(320, 200));
    std::printf("%d=%d plot %dx%d\n", reg, value, picture.width(), picture.height());
    return 0;
}
