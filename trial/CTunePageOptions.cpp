// What a run of the tuning page is told: the station, the motor the drive
// reports (P0-01) as the drive database knows it, the 运行参数 move and the
// database's range of every parameter of the model.
#include "trial/CTunePage.h"

#include "common/DriveRegisters.h"
#include "linkport/CLinkport.h"
#include "linkport/LinkRetry.h"
#include "params/MotorTable.h"
#include "params/ParamSlots.h"
#include "params/ParamTable.h"
#include "ui/DialogSeam.h"
#include "ui/LinkFailureText.h"
#include "ui/LinkState.h"

#include <memory>

bool CTunePage::gatherOptions(tune::TuneOptions &o)
{
    o.device = deviceAddress();
    o.travel = m_hooks.travel ? m_hooks.travel() : tuning::TrialMove{};
    if (!(o.travel.travelPulses != 0)) {
        AxMessageBox(this, QStringLiteral("运行参数的行程为0(圈数和脉冲数都为0),自动整定需要有终点的试运行!"),
                     QString(), QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }

    // Every parameter of the model keeps the assistant inside its range.
    auto table = std::make_unique<CParamSlots>();
    const paramtable::TableRead read = paramtable::LoadParamTable(g_strModel, *table);
    if (!read.count) {
        AxMessageBox(this, QStringLiteral("无法读取驱动器数据库的参数表,自动整定未开始!\n%1")
                               .arg(read.messages.join(u'\n')),
                     QString(), QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    for (int a = 0; a < kParamSlotCount; ++a)
        if (!table->m_strName[std::size_t(a)].isEmpty())
            o.ranges[std::uint16_t(a)] = {table->m_nMin[std::size_t(a)], table->m_nMax[std::size_t(a)]};

    // The motor: its code as the drive tells it, its data from the database.
    CLinkport *l = link();
    std::int16_t code = 0;
    try {
        code = linkretry::readValue(*l, o.device, drivereg::kMotorCode);
    } catch (const CLinkError &e) {
        AxMessageBox(this, QStringLiteral("读不到电机型号(P0-01):%1,自动整定未开始!").arg(linkfailure::causeText(e, l)),
                     QString(), QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    QString why;
    const std::optional<motortable::Motor> motor = motortable::Lookup(code, &why);
    if (!motor) {
        AxMessageBox(this, QStringLiteral("驱动器数据库中没有电机%1的数据(%2),自动整定未开始!").arg(code).arg(why),
                     QString(), QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    o.motor.ratedTorque = motor->ratedTorque;
    o.motor.rotorInertia = motor->rotorInertia;
    return true;
}
