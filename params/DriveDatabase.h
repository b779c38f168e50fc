#pragma once
// The drive database LumoDB.db beside the program: a SQLite file with one
// parameter table per drive model and the alarm table.
//
// The connection cycle: every operation makes its own CDbConnection, opens it,
// does its work and lets it go; no connection outlives the operation, and each
// carries a connection name of its own, so two operations never share one.
// Opening never creates the file: a missing database is a failed open and
// leaves nothing behind.
//
// A connection belongs to the thread that made it (a Qt Sql rule); the windows
// use it on the user-interface thread.
//
// How the alarm window (or any other reader) uses it:
//
//     CDbConnection db;                       // LumoDB.db of the program directory
//     if (!db.Open()) {                       // db.errorText(): the driver's text
//         AxMessageBox(this, QStringLiteral("Connection error:") + db.errorText());
//         return;
//     }
//     try {
//         const QString sql = QStringLiteral("Select * from AlarmTable Where Code=%1")
//                                 .arg(drivedb::QuoteText(code));
//         if (db.ForEachRecord(sql, [&](const CDbRecord &r) {
//                 addRow(r.Text("Code"), r.Text("Name"), r.Text("Reason")); // may throw
//                 return true;                // false stops the read
//             }) == CDbConnection::NoRecordSet)
//             AxMessageBox(this, QStringLiteral("Recordset State is closed"));
//     } catch (const CDbError &e) {           // missing table or column, NULL text, ...
//         AxMessageBox(this, QStringLiteral("Connection error:") + e.description());
//     }
//                                             // the connection closes with db

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <cstdint>
#include <functional>

class QSqlQuery;

// A database failure with the driver's description (which may be empty).
class CDbError {
public:
    explicit CDbError(QString description) : m_strDescription(std::move(description)) {}
    const QString &description() const { return m_strDescription; }

private:
    QString m_strDescription;
};

// The current record of a query, read by column name. A missing column or a
// NULL value throws CDbError.
class CDbRecord {
public:
    // The query's columns are looked up once, when the records start.
    explicit CDbRecord(const QSqlQuery &query);
    // A text field as it is; any other value converted to text.
    QString Text(const char *column) const;
    // The low 16 bits of a numeric field.
    std::uint16_t Word(const char *column) const;

private:
    QVariant field(const char *column) const;

    const QSqlQuery &m_query;
    QSqlRecord m_columns;
};

class CDbConnection {
public:
    enum QueryResult { Done, NoRecordSet };

    // The database file of the program directory, or another file.
    CDbConnection();
    explicit CDbConnection(QString path);
    ~CDbConnection(); // closes the connection and removes its name
    CDbConnection(const CDbConnection &) = delete;
    CDbConnection &operator=(const CDbConnection &) = delete;

    // Opens the existing file read-write; false when it does not exist, cannot
    // be opened or is no SQLite database (errorText() then says why).
    bool Open();
    bool IsOpen() const;
    QString errorText() const { return m_strError; }
    QString connectionName() const { return m_strName; }

    // Runs a query that returns records and hands each record to onRecord,
    // in the database's order, until it returns false or the records end.
    // NoRecordSet: the statement ran but returns no records. Throws CDbError
    // when the query fails or reading a record fails (onRecord may throw too).
    QueryResult ForEachRecord(const QString &sql, const std::function<bool(const CDbRecord &)> &onRecord);
    // Runs a statement that returns nothing. Throws CDbError on failure.
    void Execute(const QString &sql);

private:
    QString m_strPath;
    QString m_strName;
    QString m_strError;
    QSqlDatabase m_db;
};

namespace drivedb {

// The drive database's path: programdir::DatabaseFile() (--db, AXTUNE_DB or
// the user's LumoDB.db).
QString DatabasePath();
// A name quoted as an SQL identifier, "ab""c": whatever it holds stays a name.
QString QuoteIdentifier(const QString &name);
// A text quoted as an SQL string literal, 'it''s'.
QString QuoteText(const QString &text);

} // namespace drivedb
