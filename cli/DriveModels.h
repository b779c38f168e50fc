#pragma once
// The drive models of the drive database (a parameter table each), and the
// --model of the commands that read their table.

#include "cli/CliArgs.h"

#include <QStringList>

namespace cli {

// The models among a database's table names: the part after
// "ParametersTable" ("" for the generic table itself), sorted.
QStringList modelsIn(const QStringList &tableNames);

// The models the drive database beside the program holds. Throws Failure
// when it cannot be read.
QStringList databaseModels();

// The --model of a command that uses the drive database: it must be given
// and be one the database holds; otherwise a UsageError that lists them.
QString requiredModel(const Args &a);

} // namespace cli
