#pragma once
// What axtune-cli tune is asked for: the drive, the limits of a sound run,
// the margin, the output form and whether the proposal is kept, read from
// the command line.

#include "cli/DriveLink.h"

#include <QStringList>

namespace cli {

struct TuneRequest
{
    DriveOptions drive;
    double overshootPct = 10; // largest overshoot of a sound run, % of the speed step
    double ringingDb = 12;    // largest peak of its speed error over the floor
    double marginPct = 70;    // share of the last sound run's gains chosen
    bool json = false;
    bool apply = false;

    int device() const { return drive.devices.value(0, 1); }
};

// The options tune takes besides the drive's.
QSet<QString> tuneValued();
QSet<QString> tuneFlags();

// Reads the command line (the model is checked against the drive database
// by the command); throws UsageError.
TuneRequest parseTuneRequest(const QStringList &args);

} // namespace cli
