/*
 * Reads a drive's alarm codes over the link and builds the alarm table query from them.
 */
#include "alarms/AlarmRegisters.h"

#include "linkport/CLinkport.h"
#include "linkport/LinkRetry.h"

namespace alarmregs {

AlarmCodes ReadAlarmCodes(CLinkport &link, std::uint8_t device, const QString &model)
{
    AlarmCodes codes;
    codes.first = linkretry::readValue(link, device, kFirstAlarm);
    // For other models second stays empty, and AlarmFilter then leaves out its half of the
    // condition.
    if (drivereg::hasSecondAlarm(model))
        codes.second = linkretry::readValue(link, device, kSecondAlarm);
    return codes;
}

QString AlarmFilter(const AlarmCodes &codes)
{
    const QString one = QStringLiteral("Code='AL-%1'");
    QString filter = one.arg(int(codes.first));
    // Tests for presence, not for zero: 12 and 0 give "Code='AL-12' or Code='AL-0'".
    if (codes.second)
        filter += QStringLiteral(" or ") + one.arg(int(*codes.second));
    return filter;
}

QString AlarmQuery(const AlarmCodes &codes)
{
    return QStringLiteral("Select * from AlarmTable Where ") + AlarmFilter(codes);
}

std::uint16_t ClearRegister(const QString &model)
{
    return drivereg::alarmClearRegister(model);
}

} // namespace alarmregs
