/*
 * Turns the table names of an SQLite file into a list of models: the names are read through a
 * short-lived Qt connection, cut down to model names, then merged behind the fixed ones. Callers
 * chain these steps; only the connection counter outlives a call.
 */
#include "link/DriveModelList.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <algorithm>
#include <atomic>

namespace drivemodels {

namespace {
const QString kPrefix = QStringLiteral("ParametersTable");
}

QStringList knownModels()
{
    return {QStringLiteral("KTA_X"), QStringLiteral("KTA_W"), QStringLiteral("KTB"), QStringLiteral("KTE"),
            QString()};
}

QStringList modelsOfTables(const QStringList &tableNames)
{
    QStringList models;
    for (const QString &name : tableNames)
        if (name.startsWith(kPrefix))
            models << name.mid(kPrefix.size());
    return models;
}

QStringList modelChoices(const QStringList &known, const QStringList &inDatabase)
{
    QStringList further;
    for (const QString &m : inDatabase)
        if (!known.contains(m) && !further.contains(m))
            further << m;
    // Only the additions are sorted, so the known entries keep their indexes: KTZ, KTB, KTF, KTF
    // adds KTF, KTZ.
    std::sort(further.begin(), further.end());
    return known + further;
}

QStringList tableNames(const QString &path, QString *error)
{
    static std::atomic<int> serial{0};
    // Adding a connection under a name in use would replace that one, so each call takes a new
    // number.
    const QString name = QStringLiteral("DriveModelList-%1").arg(serial.fetch_add(1) + 1);
    QStringList tables;
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // Read-only and never created: a missing file is a failed open.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        // Encoding keeps a ? or # in the path from ending the URI's file part.
        db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?mode=ro"));
        if (!db.open()) {
            problem = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'")))
                problem = q.lastError().text();
            // After a failed query next() returns false, leaving the list empty.
            while (q.next())
                tables << q.value(0).toString();
        }
        db.close();
    }
    // The block above has destroyed db and q, which must not outlive their connection.
    QSqlDatabase::removeDatabase(name);
    if (error)
        *error = problem;
    return tables;
}

} // namespace drivemodels
