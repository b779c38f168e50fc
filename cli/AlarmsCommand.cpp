/*
 * Reads the active alarm codes of the stations given, finds their names and causes in the drive
 * database, logs the read in the alarm history and prints one tab-separated line per alarm. For a
 * station the order is clear (if asked), read, look up, record, print. A code of 0 counts as no
 * alarm throughout. With --history the stored entries are printed instead and no drive link is
 * opened.
 */
#include "cli/AlarmsCommand.h"

#include "alarms/AlarmHistory.h"
#include "alarms/AlarmLookup.h"
#include "alarms/AlarmRegisters.h"
#include "cli/CliOutput.h"
#include "cli/DriveLink.h"
#include "cli/DriveModels.h"
#include "cli/Stations.h"
#include "common/DriveCommands.h"
#include "common/DriveRegisters.h"
#include "params/DriveDatabase.h"

#include <algorithm>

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
        // Rows arrive one by one through the callback; a code the table lacks is handled by the
        // caller, which compares the rows with the codes.
        alarmregs::LookupAlarms(db, codes, [&](const alarmregs::AlarmRow &r) { rows << r; });
    } catch (const CDbError &e) {
        // Rethrown as a Failure, like the failed open above, so the one catch in alarmsCommand
        // sees both and can still log the codes.
        throw Failure(QStringLiteral("drive database %1: %2").arg(drivedb::DatabasePath(), e.description()));
    }
    return rows;
}

// Logs one read of a station in the alarm history; a file that cannot be
// written is told and the alarms are printed all the same.
void record(const DriveOptions &o, int device, const alarmregs::AlarmCodes &codes,
            const QList<alarmregs::AlarmRow> &found)
{
    QList<alarmhistory::Seen> seen;
    // A missing second code becomes 0 and is skipped, and a repeated code is logged once: 14 and
    // 14 give a single AL-14.
    for (int code : {int(codes.first), int(codes.second.value_or(0))}) {
        const QString text = QStringLiteral("AL-%1").arg(code);
        if (code == 0 || std::any_of(seen.begin(), seen.end(), [&](const auto &s) { return s.code == text; }))
            continue;
        // Stays empty when no row matches, as after a failed lookup.
        QString name;
        for (const alarmregs::AlarmRow &r : found)
            if (r.code == text)
                name = r.name;
        seen.append({text, name});
    }
    const auto rec = alarmhistory::Record(alarmhistory::HistoryPath(), o.port, device, o.model, seen,
                                          QDateTime::currentDateTime());
    if (!rec.error.isEmpty())
        warn(QStringLiteral("alarm history not written: %1").arg(rec.error));
}

// alarms --history: the file as it is, oldest first, one TSV line a row.
int printHistory()
{
    const QString path = alarmhistory::HistoryPath();
    const alarmhistory::ReadResult read = alarmhistory::Read(path);
    if (!read.error.isEmpty())
        throw Failure(QStringLiteral("alarm history %1").arg(read.error));
    for (const alarmhistory::Entry &e : read.contents.entries()) {
        const QString cleared = e.cleared ? e.cleared->toString(Qt::ISODate) : QStringLiteral("still active");
        out(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7")
                .arg(e.firstSeen.toString(Qt::ISODate), cleared, e.port)
                .arg(e.station)
                .arg(e.model, e.code, e.name));
    }
    // Damaged lines cost only a warning; the readable entries are printed and the exit status
    // stays kExitOk.
    if (read.contents.damaged > 0)
        warn(QStringLiteral("%1: %2 damaged lines skipped").arg(path).arg(read.contents.damaged));
    return int(kExitOk);
}

} // namespace

int alarmsCommand(const QStringList &args)
{
    const Args a = parse(args, driveValued(), {QStringLiteral("clear"), QStringLiteral("history")});
    if (a.words.size() != 1)
        throw UsageError(QStringLiteral("alarms takes no arguments besides its options"));
    if (a.flags.contains(QStringLiteral("history"))) {
        if (a.flags.size() != 1 || !a.values.isEmpty())
            throw UsageError(QStringLiteral("alarms --history reads the history file and takes no other option"));
        return printHistory();
    }
    DriveOptions o = driveOptions(a);
    if (o.devices.contains(0))
        throw UsageError(QStringLiteral("alarms are read from a station, not from the broadcast address 0"));
    // The model chooses the clear register, decides whether a second code is read, and goes into
    // the history entry.
    o.model = requiredModel(a);
    DriveLink link(o);
    const bool several = o.devices.size() > 1;
    const bool clear = a.flags.contains(QStringLiteral("clear"));
    return eachStation(o.devices, o.port, [&](int device) {
        // Clearing comes before the read, so the codes printed and logged are those still reported
        // afterwards. The last argument turns off the retry.
        if (clear)
            link.write(device, alarmregs::ClearRegister(o.model), DRIVE_ALARM_CLEAR_WORD, false);
        // The KTA family reports one alarm, the others two; a read that
        // fails is a failure here, not a code.
        alarmregs::AlarmCodes codes;
        codes.first = link.read(device, alarmregs::kFirstAlarm);
        if (drivereg::hasSecondAlarm(o.model))
            codes.second = link.read(device, alarmregs::kSecondAlarm);
        QList<alarmregs::AlarmRow> rows;
        try {
            rows = lookUp(codes);
        } catch (const Failure &) {
            record(o, device, codes, {}); // the drive's codes, without names
            throw;
        }
        record(o, device, codes, rows);
        QStringList lines;
        QList<int> found;
        for (const alarmregs::AlarmRow &r : rows) {
            lines << QStringLiteral("%1\t%2\t%3").arg(r.code, r.name, r.reason);
            // Drops the "AL-" prefix, so "AL-14" gives 14 to compare with the raw codes.
            found << r.code.mid(3).toInt();
        }
        // With codes 14 and 99 and a row only for AL-14, this adds "AL-99" with empty name and
        // cause, keeping three columns. Adding the code to found stops an equal second code from
        // being told twice.
        for (int code : {int(codes.first), int(codes.second.value_or(0))}) {
            if (code == 0 || found.contains(code))
                continue;
            warn(QStringLiteral("AL-%1 is not in the drive database").arg(code));
            lines << QStringLiteral("AL-%1\t\t").arg(code);
            found << code;
        }
        // Among several stations one without alarms still gets a line; a single station without
        // alarms prints nothing.
        if (several && lines.isEmpty())
            lines << QStringLiteral("none");
        // The line is put in last, so a percent sign in the database's text is not taken for a
        // place marker.
        for (const QString &line : lines)
            out(several ? QStringLiteral("%1\t%2").arg(device).arg(line) : line);
        return int(kExitOk);
    });
}

} // namespace cli
