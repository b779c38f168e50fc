/*
 * Finds out which drive models the database holds and checks --model against them.
 * databaseModels() reads the names of all tables and modelsIn() keeps those that belong to a
 * parameter table, cut down to the model. requiredModel() uses that list both for the check and,
 * through listed(), for the text of its errors.
 */
#include "cli/DriveModels.h"

#include "params/DriveDatabase.h"
#include "params/ParamTable.h"

#include <algorithm>

namespace cli {

namespace {

// "KTA_W, KTA_X, KTB and \"\" (the generic table)"
QString listed(const QStringList &models)
{
    QStringList names;
    for (const QString &m : models)
        names << (m.isEmpty() ? QStringLiteral("\"\" (the generic table)") : m);
    if (names.isEmpty())
        return QStringLiteral("no model");
    // The last name is taken off to go after "and": three names give "A, B and C", and a single
    // one stands alone.
    const QString last = names.takeLast();
    return names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace

QStringList modelsIn(const QStringList &tableNames)
{
    // The table name for an empty model serves as the prefix. "ParametersTableKTB" gives "KTB",
    // the bare "ParametersTable" gives "", and tables with other names are left out.
    const QString prefix = paramtable::TableName(QString());
    QStringList models;
    for (const QString &name : tableNames)
        if (name.startsWith(prefix))
            models << name.mid(prefix.size());
    std::sort(models.begin(), models.end());
    models.removeDuplicates();
    return models;
}

QStringList databaseModels()
{
    CDbConnection db;
    if (!db.Open())
        throw Failure(QStringLiteral("cannot open the drive database %1: %2")
                          .arg(drivedb::DatabasePath(), db.errorText()));
    QStringList tables;
    try {
        db.ForEachRecord(QStringLiteral("Select name from sqlite_master Where type='table'"),
                         [&](const CDbRecord &r) {
                             tables << r.Text("name");
                             return true;
                         });
    } catch (const CDbError &e) {
        throw Failure(QStringLiteral("drive database %1: %2").arg(drivedb::DatabasePath(), e.description()));
    }
    return modelsIn(tables);
}

QString requiredModel(const Args &a)
{
    // Presence is tested, not emptiness, because "" is a model of its own: "--model=" asks for the
    // generic table.
    if (!a.values.contains(QStringLiteral("model")))
        throw UsageError(QStringLiteral("missing --model; the drive database holds %1").arg(listed(databaseModels())));
    const QString model = a.value(QStringLiteral("model"));
    // A database that cannot be read throws Failure from here, which keeps it apart from a wrong
    // command line.
    const QStringList models = databaseModels();
    if (!models.contains(model))
        throw UsageError(QStringLiteral("--model %1: no such model; the drive database holds %2")
                             .arg(model, listed(models)));
    return model;
}

} // namespace cli
