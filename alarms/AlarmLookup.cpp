/*
 * Runs the alarm query and hands each record on as an AlarmRow.
 */
#include "alarms/AlarmLookup.h"

#include "params/DriveDatabase.h"

namespace alarmregs {

LookupResult LookupAlarms(CDbConnection &db, const AlarmCodes &codes,
                          const std::function<void(const AlarmRow &)> &onRow)
{
    const auto result = db.ForEachRecord(AlarmQuery(codes), [&onRow](const CDbRecord &r) {
        AlarmRow row;
        row.code = r.Text("Code");
        row.name = r.Text("Name");
        row.reason = r.Text("Reason");
        // Called once all three texts are read, so a record that throws midway is not handed out
        // in part.
        onRow(row);
        return true;
    });
    return result == CDbConnection::NoRecordSet ? LookupResult::NoRecordSet : LookupResult::Done;
}

} // namespace alarmregs
