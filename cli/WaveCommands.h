#pragma once
// axtune-cli wave show | convert | png: wave files without a window.

#include "cli/CliArgs.h"

namespace cli {

int waveCommand(const QStringList &args);

} // namespace cli
