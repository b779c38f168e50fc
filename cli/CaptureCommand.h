#pragma once
// axtune-cli capture: a trial move recorded at the drive's own rate and read
// back into a wave file, as the trial run window does it.

#include <QStringList>

namespace cli {

int captureCommand(const QStringList &args);

} // namespace cli
