#pragma once
// axtune-cli params read | write | diff: a drive's parameters against
// parameter files, in blocks of 20 registers as the parameter window moves
// them.

#include <QStringList>

namespace cli {

int paramsCommand(const QStringList &args);

} // namespace cli
