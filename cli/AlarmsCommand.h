#pragma once
// axtune-cli alarms [--clear]: the drive's active alarms with their names and
// causes from the drive database.

#include <QStringList>

namespace cli {

int alarmsCommand(const QStringList &args);

} // namespace cli
