#include "cli/AlarmsCommand.h"

#include "app/ui/LinkState.h"
#include "cli/CliOutput.h"
#include "cli/DriveLink.h"
#include "common/DriveCommands.h"
#include "params/DriveDatabase.h"

namespace cli {

namespace {

struct AlarmText
{
    QString name, reason;
    bool known = false;
};

AlarmText lookUp(const QString &code)
{
    CDbConnection db;
    if (!db.Open())
        throw Failure(QStringLiteral("cannot open the drive database %1: %2")
                          .arg(drivedb::DatabasePath(), db.errorText()));
    AlarmText t;
    try {
        db.ForEachRecord(QStringLiteral("Select * from AlarmTable Where Code=%1").arg(drivedb::QuoteText(code)),
                         [&](const CDbRecord &r) {
                             t.name = r.Text("Name");
                             t.reason = r.Text("Reason");
                             t.known = true;
                             return false;
                         });
    } catch (const CDbError &e) {
        throw Failure(QStringLiteral("drive database %1: %2").arg(drivedb::DatabasePath(), e.description()));
    }
    return t;
}

} // namespace

int alarmsCommand(const QStringList &args)
{
    const Args a = parse(args, driveValued(), {QStringLiteral("clear")});
    if (a.words.size() != 1)
        throw UsageError(QStringLiteral("alarms takes no arguments besides its options"));
    const DriveOptions o = driveOptions(a);
    if (o.devices.contains(0))
        throw UsageError(QStringLiteral("alarms are read from a station, not from the broadcast address 0"));
    DriveLink link(o);
    const bool kta = isKtaFamily(o.model);
    const bool several = o.devices.size() > 1;
    for (int device : o.devices) {
        if (a.flags.contains(QStringLiteral("clear")))
            link.write(device, kta ? 501 : 201, DRIVE_ALARM_CLEAR_WORD);
        // The KTA family reports one alarm (160), the others two (160, 202).
        QList<int> codes{link.read(device, 160)};
        if (!kta)
            codes << link.read(device, 202);
        QStringList lines;
        for (int i = 0; i < codes.size(); ++i) {
            if (codes[i] == 0 || codes.indexOf(codes[i]) != i)
                continue; // no alarm, or the same one twice
            const QString code = QStringLiteral("AL-%1").arg(codes[i]);
            const AlarmText t = lookUp(code);
            if (!t.known)
                warn(QStringLiteral("%1 is not in the drive database").arg(code));
            lines << QStringLiteral("%1\t%2\t%3").arg(code, t.name, t.reason);
        }
        if (several && lines.isEmpty())
            lines << QStringLiteral("none");
        for (const QString &line : lines)
            out(several ? QStringLiteral("%1\t%2").arg(device).arg(line) : line);
    }
    return 0;
}

} // namespace cli
