#pragma once
// axtune-cli tune: the tuning assistant on one drive, as the trial window's
// 自动整定 page runs it, its runs and proposal printed (cli/TuneReport.h).

#include <QStringList>

namespace cli {

int tuneCommand(const QStringList &args);

} // namespace cli
