#include "cli/AlarmsCommand.h"

#include "alarms/AlarmLookup.h"
#include "alarms/AlarmRegisters.h"
#include "cli/CliOutput.h"
#include "cli/DriveLink.h"
#include "cli/DriveModels.h"
#include "cli/Stations.h"
#include "common/DriveCommands.h"
#include "common/DriveRegisters.h"
#include "params/DriveDatabase.h"

namespace cli {

namespace {

// The rows of the alarm table for the codes, in the database's order, as the
// alarm window lists them.
QList<alarmregs::AlarmRow> lookUp(const alarmregs::AlarmCodes &codes)
{
    CDbConnection db;
    if (!db.Open())
        throw Failure(QStringLiteral("cannot open the drive database %1: %2")
                          .arg(drivedb::DatabasePath(), db.errorText()));
    QList<alarmregs::AlarmRow> rows;
    try {
        alarmregs::LookupAlarms(db, codes, [&](const alarmregs::AlarmRow &r) { rows << r; });
    } catch (const CDbError &e) {
        throw Failure(QStringLiteral("drive database %1: %2").arg(drivedb::DatabasePath(), e.description()));
    }
    return rows;
}

} // namespace

int alarmsCommand(const QStringList &args)
{
    const Args a = parse(args, driveValued(), {QStringLiteral("clear")});
    if (a.words.size() != 1)
        throw UsageError(QStringLiteral("alarms takes no arguments besides its options"));
    DriveOptions o = driveOptions(a);
    if (o.devices.contains(0))
        throw UsageError(QStringLiteral("alarms are read from a station, not from the broadcast address 0"));
    o.model = requiredModel(a);
    DriveLink link(o);
    const bool several = o.devices.size() > 1;
    const bool clear = a.flags.contains(QStringLiteral("clear"));
    return eachStation(o.devices, o.port, [&](int device) {
        if (clear)
            link.write(device, alarmregs::ClearRegister(o.model), DRIVE_ALARM_CLEAR_WORD, false);
        // The KTA family reports one alarm, the others two; a read that
        // fails is a failure here, not a code.
        alarmregs::AlarmCodes codes;
        codes.first = link.read(device, alarmregs::kFirstAlarm);
        if (drivereg::hasSecondAlarm(o.model))
            codes.second = link.read(device, alarmregs::kSecondAlarm);
        QStringList lines;
        QList<int> found;
        for (const alarmregs::AlarmRow &r : lookUp(codes)) {
            lines << QStringLiteral("%1\t%2\t%3").arg(r.code, r.name, r.reason);
            found << r.code.mid(3).toInt();
        }
        for (int code : {int(codes.first), int(codes.second.value_or(0))}) {
            if (code == 0 || found.contains(code))
                continue;
            warn(QStringLiteral("AL-%1 is not in the drive database").arg(code));
            lines << QStringLiteral("AL-%1\t\t").arg(code);
            found << code;
        }
        if (several && lines.isEmpty())
            lines << QStringLiteral("none");
        for (const QString &line : lines)
            out(several ? QStringLiteral("%1\t%2").arg(device).arg(line) : line);
        return int(kExitOk);
    });
}

} // namespace cli
