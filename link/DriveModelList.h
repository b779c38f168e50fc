#pragma once
// The drive models the connection dialog offers: the models the program
// knows, in their order (their settings index stays the same whatever the
// database holds), then every further model the drive database has a
// parameter table ParametersTable<model> for, in name order.

#include <QString>
#include <QStringList>

namespace drivemodels {

// KTA_X, KTA_W, KTB, KTE and "" (the generic table ParametersTable).
QStringList knownModels();

// The models of the parameter tables among a database's table names
// ("ParametersTableKTF" -> "KTF"; "ParametersTable" -> "").
QStringList modelsOfTables(const QStringList &tableNames);

// known, then each model of inDatabase that known lacks, in name order.
QStringList modelChoices(const QStringList &known, const QStringList &inDatabase);

// The table names of the SQLite file at path, opened read-only; empty when it
// cannot be read (error then says why, when given).
QStringList tableNames(const QString &path, QString *error = nullptr);

} // namespace drivemodels
