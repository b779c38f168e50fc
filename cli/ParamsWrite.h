#pragma once
// axtune-cli params write: a parameter file's values into drives, in blocks
// of 20 or one by one, and a transfer that stops short told as it landed.

#include "cli/CliArgs.h"
#include "cli/DriveLink.h"

namespace cli {

int paramsWrite(const Args &a, const DriveOptions &o);

} // namespace cli
