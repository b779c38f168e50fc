// Any alarm table, any codes from the drive: the lookup hands out exactly the
// rows whose Code is one of the codes, in the table's order, with their texts
// unchanged; a missing column or a NULL text in a matching row fails with a
// reason after the rows before it, and never anything else.
//
// Input: byte 0 picks the table's columns (bit 0: Reason is called Cause,
// bit 1: Name is missing) and the number of codes (bit 2: one, as for the KTA
// family); bytes 1 and 2 are the codes as signed 8-bit numbers; then rows,
// each a code byte (0x80: NULL, 0x81: the first code with a trailing blank,
// else "AL-" and the signed byte) and two texts (a length byte, 0xFF: NULL,
// then one byte per character of a small alphabet with quotes and CJK).
#include "alarms/AlarmLookup.h"
#include "params/DriveDatabase.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_alarmtable: %s\n", what);
        std::abort();
    }
}

class Input {
public:
    Input(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool atEnd() const { return m_at >= m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    QVariant text()
    {
        const uint8_t n = byte();
        if (n == 0xFF)
            return QVariant();
        static const QString alphabet = QStringLiteral("AL-0123 '\"%;\\过流压编码器");
        QString s = QStringLiteral(""); // an empty text, which is no NULL
        for (int i = 0; i < n % 24 && !atEnd(); ++i)
            s += alphabet[byte() % alphabet.size()];
        return s;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

struct Row {
    QVariant code, name, reason;
};

bool writeTable(const QString &path, bool causeColumn, bool noName, const std::vector<Row> &rows)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            const QString name = noName ? QStringLiteral("Title") : QStringLiteral("Name");
            const QString reason = causeColumn ? QStringLiteral("Cause") : QStringLiteral("Reason");
            // A scratch file: no waiting for the disk.
            ok = q.exec(QStringLiteral("PRAGMA synchronous = OFF"))
                 && q.exec(QStringLiteral("PRAGMA journal_mode = MEMORY"))
                 && q.exec(QStringLiteral("DROP TABLE IF EXISTS AlarmTable"))
                 && q.exec(QStringLiteral("CREATE TABLE AlarmTable (Code TEXT, %1 TEXT, %2 TEXT)").arg(name, reason))
                 && db.transaction() && q.prepare(QStringLiteral("INSERT INTO AlarmTable VALUES (?, ?, ?)"));
            for (const Row &r : rows) {
                if (!ok)
                    break;
                q.addBindValue(r.code);
                q.addBindValue(r.name);
                q.addBindValue(r.reason);
                ok = q.exec();
            }
            ok = db.commit() && ok;
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    return ok;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_alarmtable";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    if (!dir.isValid() || size > 4096)
        return 0;

    Input in(data, size);
    const uint8_t shape = in.byte();
    const bool causeColumn = shape & 1, noName = shape & 2, oneCode = shape & 4;
    alarmregs::AlarmCodes codes;
    codes.first = static_cast<int8_t>(in.byte());
    const auto second = static_cast<int8_t>(in.byte());
    if (!oneCode)
        codes.second = second;
    const QString first = QStringLiteral("AL-%1").arg(codes.first);
    std::vector<Row> rows;
    while (!in.atEnd() && rows.size() < 64) {
        Row r;
        const uint8_t c = in.byte();
        if (c == 0x81)
            r.code = first + u' ';
        else if (c != 0x80)
            r.code = QStringLiteral("AL-%1").arg(static_cast<int8_t>(c));
        r.name = in.text();
        r.reason = in.text();
        rows.push_back(r);
    }
    const QString path = dir.filePath(QStringLiteral("LumoDB.db"));
    check(writeTable(path, causeColumn, noName, rows), "fixture not written");

    // What the lookup must give: the matching rows up to the first one it
    // cannot read whole.
    std::vector<const Row *> expected;
    bool expectError = false;
    for (const Row &r : rows) {
        if (r.code.isNull())
            continue;
        const QString code = r.code.toString();
        if (code != first && !(codes.second && code == QStringLiteral("AL-%1").arg(*codes.second)))
            continue;
        if (causeColumn || noName || r.name.isNull() || r.reason.isNull()) {
            expectError = true;
            break;
        }
        expected.push_back(&r);
    }

    std::vector<alarmregs::AlarmRow> got;
    bool error = false;
    {
        CDbConnection db(path);
        check(db.Open(), "database not opened");
        try {
            const auto result = alarmregs::LookupAlarms(db, codes, [&got](const alarmregs::AlarmRow &r) {
                got.push_back(r);
            });
            check(result == alarmregs::LookupResult::Done, "no record set for a query");
        } catch (const CDbError &) {
            error = true;
        }
    }
    check(error == expectError, "failed where it should not, or the other way round");
    check(got.size() == expected.size(), "another number of rows");
    for (size_t i = 0; i < got.size(); ++i) {
        check(got[i].code == expected[i]->code.toString(), "code changed or out of order");
        check(got[i].name == expected[i]->name.toString(), "name changed");
        check(got[i].reason == expected[i]->reason.toString(), "cause changed");
    }
    return 0;
}
