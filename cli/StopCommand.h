#pragma once
// axtune-cli stop: ends the trial move of each drive named, the way out of a
// move left running (capture --keep-running) or started elsewhere.

#include <QStringList>

namespace cli {

int stopCommand(const QStringList &args);

} // namespace cli
