#pragma once
// The alarm table lookup of one refresh: the rows of the drive database's
// alarm table whose Code is one of the codes the drive reported. Plain code:
// the window lists what it hands out.

#include "alarms/AlarmRegisters.h"

#include <QString>
#include <functional>

class CDbConnection;

namespace alarmregs {

struct AlarmRow {
    QString code;   // "AL-12"
    QString name;
    QString reason; // the alarm's cause
};

enum class LookupResult { Done, NoRecordSet };

// Hands each matching row to onRow in the database's order (a code reported
// twice matches its row once). Throws CDbError when the table or one of the
// columns Code, Name, Reason is missing or a matching row holds NULL in one
// of them; the rows handed out before stay handed out.
LookupResult LookupAlarms(CDbConnection &db, const AlarmCodes &codes,
                          const std::function<void(const AlarmRow &)> &onRow);

} // namespace alarmregs
