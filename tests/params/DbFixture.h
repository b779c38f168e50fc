#pragma once
// Drive databases for the tests: a real SQLite file written from a few lines
// of SQL, and a program directory pointed at it.

#include <QString>
#include <QStringList>
#include <QVariant>

namespace dbfixture {

// The schema of one parameter table, for SQL of the tests.
QString createParamTable(const QString &table);
// One row of a parameter table; texts are written as given, a null QVariant
// as NULL.
QString insertParam(const QString &table, const QVariant &address, const QVariant &pn,
                    const QVariant &name, const QVariant &scope, const QVariant &def,
                    const QVariant &units, const QVariant &remark, const QVariant &attr);

// Creates the file (replacing any) and runs each statement; false on failure.
bool makeDatabase(const QString &path, const QStringList &statements);
// One value of the file, read on a connection of its own; invalid on failure.
QVariant queryValue(const QString &path, const QString &sql);

// Files that are no usable database, for the failed-open cases: the name of
// each case and how to make it at path (false on failure): "text" is a text
// file, "damaged header" a database whose header was overwritten.
QStringList notDatabaseKinds();
bool makeNotDatabase(const QString &path, const QString &kind);

// The program runs from dir: its database is dir/LumoDB.db. Undone by the
// destructor.
class ProgramDirScope {
public:
    explicit ProgramDirScope(const QString &dir);
    ~ProgramDirScope();
    QString dbPath() const { return m_dir + QStringLiteral("/LumoDB.db"); }

private:
    QString m_dir;
};

} // namespace dbfixture
