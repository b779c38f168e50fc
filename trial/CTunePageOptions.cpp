// What a run of the tuning page is told: the station, the motor the drive
// reports (P0-01) as the drive database knows it, the 运行参数 move and the
// database's range of each register the assistant may write, and whether
// the model reports a second alarm code.
#include "trial/CTunePage.h"

#include "common/DriveRegisters.h"
#include "linkport/CLinkport.h"
#include "linkport/LinkRetry.h"
#include "params/MotorData.h"
#include "trial/TuneDrive.h"
#include "ui/DialogSeam.h"
#include "ui/LinkFailureText.h"
#include "ui/LinkState.h"


bool CTunePage::gatherOptions(tune::TuneOptions &o)
{
    o.device = deviceAddress();
    o.secondAlarm = drivereg::hasSecondAlarm(g_strModel);
    o.travel = m_hooks.travel ? m_hooks.travel() : tuning::TrialMove{};
    if (!(o.travel.travelPulses != 0)) {
        AxMessageBox(this, CTunePage::tr("运行参数的行程为0(圈数和脉冲数都为0),自动整定需要有终点的试运行!"),
                     QString(), QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }

    // The database's range of every register the assistant may write.
    const motordata::RangesRead ranges = motordata::readRanges(g_strModel, tune::touchedRegisters());
    if (!ranges.error.isEmpty()) {
        AxMessageBox(this, CTunePage::tr("无法读取驱动器数据库的参数范围(%1),自动整定未开始!").arg(ranges.error),
                     QString(), QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    for (const auto &[reg, range] : ranges.ranges)
        o.ranges[reg] = {range.first, range.second};

    // The motor: its code as the drive tells it, its data from the database.
    CLinkport *l = link();
    std::int16_t code = 0;
    try {
        code = linkretry::readValue(*l, o.device, drivereg::kMotorCode);
    } catch (const CLinkError &e) {
        AxMessageBox(this, CTunePage::tr("读不到电机型号(P0-01):%1,自动整定未开始!").arg(linkfailure::causeText(e, l)),
                     QString(), QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    const motordata::MotorRead motor = motordata::readMotor(code);
    if (!motor.motor) {
        AxMessageBox(this, CTunePage::tr("驱动器数据库中没有电机%1的数据(%2),自动整定未开始!").arg(code).arg(motor.error),
                     QString(), QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    o.motor.ratedTorque = motor.motor->ratedTorque;
    o.motor.rotorInertia = motor.motor->rotorInertia;
    return true;
}
