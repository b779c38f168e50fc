#pragma once
// What the params commands share: a model's parameter table from the drive
// database, a drive's values read in blocks against it, and a parameter file
// read strictly against it.

#include "cli/DriveLink.h"
#include "params/ParamFile.h"
#include "params/ParamSlots.h"
#include "params/StrictParamFile.h"

#include <QString>

namespace cli {

// The model's parameter table from the drive database: its names, ranges and
// the parameter count.
struct ModelTable
{
    CParamSlots paramSlots;
    int count = 0;
};

// A table that could not be read is a Failure with the database's own
// message; its notes on a table that was read (records it skipped) go to
// stderr.
ModelTable loadModelTable(const QString &model);

// The drive's values of the addresses 0..n-1, in blocks of 20; throws
// DriveFailure.
paramfile::Values readDrive(DriveLink &link, int device, int n);

// The values of registers first..first+count-1 outside their rows' ranges
// in the drive database ("value 0 outside 1..1000 at 45", comma-separated):
// what explains a block the drive refused. Empty when all lie inside.
QString outsideRanges(const ModelTable &t, const paramfile::Values &values, int first, int count);

// The file's values, read once before any drive is touched; a file the
// strict rule refuses is a Failure naming the file, the line and why.
strictparamfile::Contents readParamFile(const QString &path, const ModelTable &t);

} // namespace cli
