#pragma once
// Where the drive keeps its active alarm codes and where it takes the alarm
// clear word (common/DriveCommands.h), and the alarm table query built from
// the codes it reports. Plain code: the window and its tests share it.

#include "common/DriveRegisters.h"

#include <QString>
#include <cstdint>
#include <optional>

class CLinkport;

namespace alarmregs {

constexpr std::uint16_t kFirstAlarm = drivereg::kAlarm1;  // every model
constexpr std::uint16_t kSecondAlarm = drivereg::kAlarm2; // models outside the KTA family

// The codes one refresh read: the KTA family reports one code, the other
// models two.
struct AlarmCodes {
    std::int16_t first = 0;
    std::optional<std::int16_t> second;
};

// Reads 160, then 202 for models outside the KTA family, each with the
// link's one retry of a lost reply; throws the CLinkError of a read that
// still fails (a failed read is no alarm code: the drive did not say).
AlarmCodes ReadAlarmCodes(CLinkport &link, std::uint8_t device, const QString &model);

// "Code='AL-12'" or "Code='AL-12' or Code='AL-7'": the codes as signed
// decimals, so they can only ever be numbers in the statement.
QString AlarmFilter(const AlarmCodes &codes);
// "Select * from AlarmTable Where " followed by the filter.
QString AlarmQuery(const AlarmCodes &codes);

// The register the alarm clear word goes to for a model.
std::uint16_t ClearRegister(const QString &model);

} // namespace alarmregs
