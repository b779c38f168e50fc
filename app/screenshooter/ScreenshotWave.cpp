/*
 * Sets up the wave monitor window through its own controls, starts it, and then has a timer write
 * trial moves to the drive. It returns at once; the moves go on from the event loop.
 */
#include "app/screenshooter/ScreenshotWave.h"

#include "common/DriveCommands.h"
#include "common/DriveRegisters.h"
#include "ui/ControlId.h"
#include "linkport/CLinkport.h"
#include "wave/WaveDlgIds.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

bool startWaveScene(QWidget *view, CLinkport *link, unsigned char device)
{
    using namespace wavedlg;
    QWidget *dlg = view->findChild<QWidget *>(idName(IDD_WAVE));
    if (!dlg)
        return false;
    const struct {
        int id;
        const char16_t *text;
    } choices[] = {{IDC_SIGNAL1, u"电机位置"},
                   {IDC_SIGNAL2, u"瞬时转速"},
                   {IDC_SIGNAL3, u"A电流"},
                   {IDC_SIGNAL4, u"跟随误差"},
                   {IDC_INTERVAL, u"100"}};
    for (const auto &c : choices) {
        auto *cb = dlg->findChild<QComboBox *>(idName(c.id));
        if (!cb)
            return false;
        cb->setCurrentIndex(cb->findText(QString::fromUtf16(c.text)));
    }
    auto *start = dlg->findChild<QPushButton *>(idName(IDC_STARTSTOP));
    if (!start)
        return false;
    start->click();

    // Moves of 15 revolutions at 1500 rpm, forth and back.
    auto *moves = new QTimer(dlg);
    auto move = [link, device, forth = true]() mutable {
        // Distance and speed are written before the run word, so both are in place when the move
        // is started.
        link->WriteValue(device, drivereg::kRevolutions, forth ? 15 : -15);
        link->WriteValue(device, drivereg::kSpeed, 1500);
        link->WriteValue(device, drivereg::kRun, DRIVE_RUN_WORD);
        forth = !forth;
    };
    QObject::connect(moves, &QTimer::timeout, dlg, move);
    move();
    // 15 revolutions at 1500 rpm take 0.6 s, which leaves time within 2.5 s for ramps and
    // standstill.
    moves->start(2500);
    return true;
}
