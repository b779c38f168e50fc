#pragma once
// The commands of axtune-cli by their first word.

#include <QStringList>

namespace cli {

// Runs the command named by args[0]; its exit status. Throws UsageError or
// Failure.
int runCommand(const QStringList &args);

} // namespace cli
