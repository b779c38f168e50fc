#include "params/DriveDatabase.h"

#include "common/ProgramDir.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <atomic>

namespace drivedb {

QString DatabasePath() { return programdir::DatabaseFile(); }

QString QuoteIdentifier(const QString &name)
{
    QString s = name;
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

QString QuoteText(const QString &text)
{
    QString s = text;
    s.replace(u'\'', QStringLiteral("''"));
    return u'\'' + s + u'\'';
}

} // namespace drivedb

namespace {
QString newConnectionName()
{
    static std::atomic<unsigned> serial{0};
    return QStringLiteral("LumoDB-%1").arg(serial.fetch_add(1) + 1);
}

QString driverText(const QSqlError &e)
{
    // SQLite's own text ("no such table: ..."); Qt's wording only when the
    // driver said nothing.
    return e.databaseText().isEmpty() ? e.driverText() : e.databaseText();
}

} // namespace

CDbRecord::CDbRecord(const QSqlQuery &query) : m_query(query), m_columns(query.record()) {}

QVariant CDbRecord::field(const char *column) const
{
    const int i = m_columns.indexOf(QLatin1String(column));
    if (i < 0)
        throw CDbError(QStringLiteral("no column %1").arg(QLatin1String(column)));
    const QVariant v = m_query.value(i);
    if (v.isNull())
        throw CDbError(QStringLiteral("column %1 holds NULL").arg(QLatin1String(column)));
    return v;
}

QString CDbRecord::Text(const char *column) const
{
    const QVariant v = field(column);
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

std::uint16_t CDbRecord::Word(const char *column) const
{
    const QVariant v = field(column);
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok)
        throw CDbError(QStringLiteral("column %1 holds no number").arg(QLatin1String(column)));
    return static_cast<std::uint16_t>(n & 0xFFFF);
}

CDbConnection::CDbConnection() : CDbConnection(drivedb::DatabasePath()) {}

CDbConnection::CDbConnection(QString path) : m_strPath(std::move(path)), m_strName(newConnectionName()) {}

CDbConnection::~CDbConnection()
{
    if (!m_db.isValid())
        return;
    m_db.close();
    m_db = QSqlDatabase(); // the last handle must go before the name is removed
    QSqlDatabase::removeDatabase(m_strName);
}

bool CDbConnection::Open()
{
    if (!m_db.isValid()) {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_strName);
        if (!m_db.isValid()) {
            m_strError = driverText(m_db.lastError());
            return false;
        }
        // A URI with mode=rw opens an existing file read-write and never
        // creates one; the path is percent-encoded, so '?' or '#' in it stay
        // part of the name.
        m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        const QString uri = QUrl::fromLocalFile(QFileInfo(m_strPath).absoluteFilePath())
                                .toString(QUrl::FullyEncoded);
        m_db.setDatabaseName(uri + QStringLiteral("?mode=rw"));
    }
    if (!m_db.open()) {
        m_strError = driverText(m_db.lastError());
        return false;
    }
    // SQLite reads the file only at the first statement: a damaged file or
    // one that is no database opens and fails later. Reading the schema here
    // makes it a failed open, told the way a missing file is.
    {
        QSqlQuery probe(m_db);
        if (probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            return true;
        m_strError = driverText(probe.lastError());
    }
    m_db.close();
    return false;
}

bool CDbConnection::IsOpen() const { return m_db.isValid() && m_db.isOpen(); }

CDbConnection::QueryResult CDbConnection::ForEachRecord(const QString &sql,
                                                        const std::function<bool(const CDbRecord &)> &onRecord)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw CDbError(driverText(q.lastError()));
    if (!q.isSelect())
        return NoRecordSet;
    const CDbRecord record(q);
    while (q.next()) {
        if (!onRecord(record))
            return Done;
    }
    // next() is false at the end and on a failed step alike.
    if (q.lastError().isValid())
        throw CDbError(driverText(q.lastError()));
    return Done;
}

void CDbConnection::Execute(const QString &sql)
{
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        throw CDbError(driverText(q.lastError()));
}
