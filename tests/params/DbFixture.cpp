/*
 * Builds SQL text for parameter tables, writes throwaway SQLite files or deliberately broken ones,
 * and reads single values back. The SQL builders return plain strings, which makeDatabase runs in
 * order on a fresh file. Each database function opens its own named connection and drops it before
 * returning, so no handle to the file outlives a call. ProgramDirScope separately redirects the
 * program path while it lives.
 */
#include "DbFixture.h"

#include "common/ProgramDir.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QDebug>

namespace dbfixture {

namespace {
QString sqlValue(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    // Just these two integer types go in bare; other types are quoted as text, so O'Neil becomes
    // 'O''Neil'.
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        return v.toString();
    QString s = v.toString();
    s.replace(u'\'', QStringLiteral("''"));
    return u'\'' + s + u'\'';
}
} // namespace

QString createParamTable(const QString &table)
{
    return QStringLiteral("CREATE TABLE \"%1\" (Address INTEGER, PN TEXT, Name TEXT, Scope TEXT, "
                          "DefaultValue TEXT, Units TEXT, Remark TEXT, Attribute INTEGER)")
        .arg(table);
}

QString insertParam(const QString &table, const QVariant &address, const QVariant &pn,
                    const QVariant &name, const QVariant &scope, const QVariant &def,
                    const QVariant &units, const QVariant &remark, const QVariant &attr)
{
    // The INSERT names no columns, so this order must match the one in createParamTable.
    const QStringList values = {sqlValue(address), sqlValue(pn), sqlValue(name), sqlValue(scope),
                                sqlValue(def), sqlValue(units), sqlValue(remark), sqlValue(attr)};
    // One arg call with both strings substitutes in a single pass, so a "%1" inside a value
    // survives.
    return QStringLiteral("INSERT INTO \"%1\" VALUES (%2)").arg(table, values.join(u','));
}

bool makeDatabase(const QString &path, const QStringList &statements)
{
    QFile::remove(path);
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery q(db);
        for (const QString &s : statements) {
            // After a failed open or statement, ok stays false and the remaining statements are
            // skipped.
            if (ok && !q.exec(s)) {
                qWarning() << "fixture:" << s << q.lastError().text();
                ok = false;
            }
        }
        db.close();
    }
    // Qt wants every QSqlDatabase and QSqlQuery on a connection gone before its removal, hence the
    // inner block.
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    return ok;
}

QStringList notDatabaseKinds() { return {QStringLiteral("text"), QStringLiteral("damaged header")}; }

bool makeNotDatabase(const QString &path, const QString &kind)
{
    if (kind == QLatin1String("text")) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate)
               && f.write(QByteArray("Code\tName\nAL-12\t过流\n").repeated(200)) > 0;
    }
    // A real database, then its page size and format bytes overwritten.
    if (!makeDatabase(path, {QStringLiteral("CREATE TABLE AlarmTable (Code TEXT, Name TEXT, Reason TEXT)")}))
        return false;
    QFile f(path);
    // ReadWrite keeps the existing content; bytes 16 to 31 are overwritten, while the leading
    // SQLite signature stays intact.
    return f.open(QIODevice::ReadWrite) && f.seek(16) && f.write(QByteArray(16, '\xff')) == 16;
}

QVariant queryValue(const QString &path, const QString &sql)
{
    QVariant v;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        db.setDatabaseName(path);
        // Without read-only mode, SQLite would create a missing file instead of failing to open
        // it.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                v = q.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return v;
}

ProgramDirScope::ProgramDirScope(const QString &dir) : m_dir(QDir(dir).absolutePath())
{
    QDir().mkpath(m_dir);
    const QString program = m_dir + QStringLiteral("/Axtune");
    // The lambda holds its own copy of the path, so it doesn't depend on this object.
    programdir::setProgramPathSource([program] { return program; });
}

// Clears the source instead of restoring an earlier one, so scopes must not overlap.
ProgramDirScope::~ProgramDirScope() { programdir::setProgramPathSource(nullptr); }

} // namespace dbfixture
