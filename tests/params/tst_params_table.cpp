// The drive database and the parameter table on real SQLite files: reading a
// model's table into the slots, the failures on the way (the messages the
// parameter window shows, in their order), and the write-back of the common
// flags. Plain code: no window, no box.
#include "DbFixture.h"

#include "params/DriveDatabase.h"
#include "params/FactoryValues.h"
#include "params/ParamTable.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace dbfixture;

namespace {
// The message expected from both a read and a flag write when the database cannot be opened. It is
// compared in full, so a change of the text in the program must be made here too.
const QString kNoConnection = QStringLiteral("数据连接库失败！");

// Rows 0..n-1 of a table, named "P<address>", attribute = address.
QStringList rows(const QString &table, int n)
{
    // The table's creation comes first, since the inserts that follow depend on it.
    QStringList l{createParamTable(table)};
    // Each record's figures follow from its address: row 3 has the scope 0~103, the default "3"
    // and the attribute 3. Tests can then tell from a value which record it came from.
    for (int a = 0; a < n; ++a)
        l << insertParam(table, a, QStringLiteral("P0-%1").arg(a), QStringLiteral("P%1").arg(a),
                         QStringLiteral("0~%1").arg(100 + a), QString::number(a), QStringLiteral("ms"),
                         QStringLiteral("备注%1").arg(a), a);
    return l;
}
} // namespace

// Most tests build a database in the temporary program directory, call load() or writeFlags(), and
// then check three shared things: the messages, the count and the slots. init() gives each test
// and each data row a fresh set of these, and cleanup() checks that no database connection is left
// behind. scope() and factoryValueOfADefault() test pure text conversions and need no database.
class TestParamTable : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void factoryValueOfADefault_data();
    void factoryValueOfADefault();

    void scope_data();
    void scope();
    void recordFillsItsSlot();
    void tableOfTheModel_data();
    void tableOfTheModel();
    void quoteInModelStaysAName();
    void readFailsAtAField_data();
    void readFailsAtAField();
    void missingDatabaseIsNotCreated();
    void fileThatIsNoDatabase();
    void addressesOutsideTheSlots();
    void readingStopsFillingAfter200Records();
    void oneRecordPerAddress_data();
    void oneRecordPerAddress();
    void saveAttributes_data();
    void saveAttributes();
    void saveAttributesWritesOnlyListedRows();
    void saveAttributesStopsAtError();
    void statementWithoutRecords();

private:
    // A read of the table as the window makes it: the count taken only when
    // the read gives one; every message kept, in order.
    void load(const QString &model);
    // Keeps the message of a failed write in the same list as those of load(), so a test can check
    // the order across both.
    void writeFlags(const QString &model, const QList<paramtable::ListedRow> &rows);

    QStringList m_messages;
    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<ProgramDirScope> m_dir;
    // Filled by load() and read by writeFlags(). A test may also set slots by hand, to give a
    // write its input or to see that a read leaves them alone.
    CParamSlots m_slots;
    // Tests that expect a failed read check that 160 is still here, so a table that is meant to
    // load should not have 160 records.
    std::uint16_t m_nCount = 160;
};

void TestParamTable::load(const QString &model)
{
    const paramtable::TableRead read = paramtable::LoadParamTable(model, m_slots);
    // On failure the read carries no count, and the old one stays in force.
    if (read.count)
        m_nCount = *read.count;
    m_messages << read.messages;
}

void TestParamTable::writeFlags(const QString &model, const QList<paramtable::ListedRow> &rows)
{
    // SaveAttributes() returns a message only on failure, so an empty list means the write went
    // through.
    if (const auto failed = paramtable::SaveAttributes(model, m_slots, rows))
        m_messages << *failed;
}

void TestParamTable::init()
{
    m_messages.clear();
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    // The scope refers to the temporary directory, so it is made after it and dropped before it in
    // cleanup().
    m_dir = std::make_unique<ProgramDirScope>(m_tmp->path());
    m_slots = CParamSlots();
    m_nCount = 160;
}

void TestParamTable::cleanup()
{
    // Every operation closed its own connection; only the fixture's are gone too.
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    // The order matters: the scope lets go of the directory before the directory is deleted.
    m_dir.reset();
    m_tmp.reset();
}

void TestParamTable::scope_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::newRow("signed range") << "-100~100" << -100 << 100;
    // With nothing before the tilde the whole scope counts as missing, and the 100 is ignored in
    // favour of 0..32767.
    QTest::newRow("no minimum") << "~100" << 0 << 32767;
    QTest::newRow("one number") << "100" << 0 << 32767;
    QTest::newRow("empty") << "" << 0 << 32767;
    // With text on both sides of a tilde the scope counts as given, and a side without digits
    // reads as 0. The result is 0..0, not the default range.
    QTest::newRow("no digits") << "a~b" << 0 << 0;
    QTest::newRow("blanks around") << "0 ~ 100" << 0 << 100;
    // The part behind the first tilde is "2~3", of which the number up to the next non-digit is
    // taken: 2.
    QTest::newRow("first tilde splits") << "1~2~3" << 1 << 2;
    // Leading blanks and a sign are accepted, and reading stops at the first other character. The
    // ends are not put in order, so a minimum of 5 above a maximum of -7 comes out as it stands.
    QTest::newRow("digits then text") << " +5rpm~ -7x" << 5 << -7;
}

void TestParamTable::scope()
{
    QFETCH(QString, scope);
    // Start values no row expects, so an output that ParseScope() failed to set would be noticed.
    std::int32_t min = 11, max = 22;
    paramtable::ParseScope(scope, min, max);
    QTEST(int(min), "min");
    QTEST(int(max), "max");
}

void TestParamTable::recordFillsItsSlot()
{
    const QString t = QStringLiteral("ParametersTableKTB");
    // The records are stored in the order 2, 0, 1, so the checks below pass only if the Address
    // column picks the slot and not the position. The attribute 0x8003 uses the top bit of an
    // unsigned 16-bit word.
    QVERIFY(makeDatabase(m_dir->dbPath(),
                         {createParamTable(t),
                          insertParam(t, 2, "P0-02", "速度环增益", "-100 ~ 100", "40", "Hz", "越大响应越快", 0x8003),
                          insertParam(t, 0, "P0-00", "  ", "0~1", "0", "", "", 0),
                          insertParam(t, 1, "P0-01", "控制模式", "", "1", "", "", QStringLiteral("2"))}));
    // A value from an earlier reading; loading the record must set it back to 0.
    m_slots.m_nValue[2] = 77;
    // No record has address 5, so this name must survive the load.
    m_slots.m_strName[5] = QStringLiteral("untouched");
    load(QStringLiteral("KTB"));
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(m_nCount, 3);
    QCOMPARE(m_slots.m_strPN[2], QStringLiteral("P0-02"));
    QCOMPARE(m_slots.m_strName[2], QStringLiteral("速度环增益"));
    QCOMPARE(m_slots.m_nMin[2], -100);
    QCOMPARE(m_slots.m_nMax[2], 100);
    QCOMPARE(m_slots.m_strDefault[2], QStringLiteral("40"));
    QCOMPARE(m_slots.m_strUnit[2], QStringLiteral("Hz"));
    QCOMPARE(m_slots.m_strRemark[2], QStringLiteral("越大响应越快"));
    QCOMPARE(m_slots.m_nAttr[2], 0x8003);
    QCOMPARE(m_slots.m_nValue[2], 0);
    // A blank name fills its slot all the same; the list leaves it out.
    QCOMPARE(m_slots.m_strName[0], QStringLiteral("  "));
    // The Scope of this record is empty, which gives the default maximum.
    QCOMPARE(m_slots.m_nMax[1], 32767);
    QCOMPARE(m_slots.m_nAttr[1], 2); // a number stored as text
    QCOMPARE(m_slots.m_strName[5], QStringLiteral("untouched"));
}

void TestParamTable::tableOfTheModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("table");
    QTest::newRow("empty model") << "" << "ParametersTable";
    QTest::newRow("KTA_X") << "KTA_X" << "ParametersTableKTA_X";
    QTest::newRow("KTE") << "KTE" << "ParametersTableKTE";
}

void TestParamTable::tableOfTheModel()
{
    QFETCH(QString, model);
    QFETCH(QString, table);
    // Every table of the file holds another number of rows.
    QStringList sql;
    int n = 1;
    // The tables get 1, 2 and 3 rows, so the count alone tells which one was read.
    for (const char *t : {"ParametersTable", "ParametersTableKTA_X", "ParametersTableKTE"})
        sql << rows(QString::fromLatin1(t), n++);
    QVERIFY(makeDatabase(m_dir->dbPath(), sql));
    load(model);
    QCOMPARE(m_messages, QStringList());
    const int expected = table == "ParametersTable" ? 1 : table == "ParametersTableKTA_X" ? 2 : 3;
    QCOMPARE(int(m_nCount), expected);
}

void TestParamTable::quoteInModelStaysAName()
{
    const QString t = QStringLiteral("ParametersTableKTB");
    QVERIFY(makeDatabase(m_dir->dbPath(), rows(t, 3)));
    // Unquoted, this model would read the table KTB and drop it.
    const QString model = QStringLiteral("KTB; DROP TABLE ParametersTableKTB; --\"x");
    load(model);
    // Both numbers are 0 because the statement fails before any record arrives. The second message
    // repeats the whole model inside the table name, which shows it was taken as one name.
    QCOMPARE(m_messages,
             QStringList({QStringLiteral("error address:0,err line:0"),
                          QStringLiteral("Connection error:no such table: ParametersTableKTB; DROP "
                                         "TABLE ParametersTableKTB; --\"x")}));
    QCOMPARE(m_nCount, 160);
    // The table named inside the model still exists with its three rows.
    QCOMPARE(queryValue(m_dir->dbPath(), QStringLiteral("SELECT count(*) FROM ParametersTableKTB")).toInt(), 3);
    // The write builds its statement from the model as well, so it gets the same check.
    writeFlags(model, {{QStringLiteral("1"), true}});
    // Two messages came from the load, the third from the write.
    QCOMPARE(m_messages.size(), 3);
    QVERIFY(m_messages.last().startsWith(QStringLiteral("Connection error:no such table")));
    QCOMPARE(queryValue(m_dir->dbPath(), QStringLiteral("SELECT count(*) FROM ParametersTableKTB")).toInt(), 3);
}

void TestParamTable::readFailsAtAField_data()
{
    QTest::addColumn<QString>("nullColumn");
    QTest::addColumn<QString>("firstBox");
    QTest::addColumn<bool>("pnRead");
    // The last address read is set once the record's name is in.
    QTest::newRow("NULL name") << "Name" << "error address:13,err line:4" << true;
    QTest::newRow("NULL remark") << "Remark" << "error address:14,err line:4" << true;
    // The three rows fix the order of reading: PN, then the name, then the last address, then the
    // remark. A NULL in PN or Name therefore reports address 13, the last one completed, while a
    // NULL in Remark already reports 14. The line is 4 each time, for the records 10 to 13 read
    // before.
    QTest::newRow("NULL number") << "PN" << "error address:13,err line:4" << false;
}

void TestParamTable::readFailsAtAField()
{
    QFETCH(QString, nullColumn);
    const QString t = QStringLiteral("ParametersTableKTE");
    QStringList sql = {createParamTable(t)};
    // Addresses start at 10 so that an address in a message cannot be mistaken for a record's
    // position.
    for (int a = 10; a < 16; ++a)
        sql << insertParam(t, a, "PN", QStringLiteral("P%1").arg(a), "0~9", "0", "", "", 1);
    // The record is stored whole and one column is then emptied, so that column alone causes the
    // failure.
    sql << QStringLiteral("UPDATE %1 SET %2=NULL WHERE Address=14").arg(t, nullColumn);
    QVERIFY(makeDatabase(m_dir->dbPath(), sql));
    load(QStringLiteral("KTE"));
    const QStringList boxes = m_messages;
    QCOMPARE(boxes.size(), 2);
    QTEST(boxes[0], "firstBox");
    QCOMPARE(boxes[1], QStringLiteral("Connection error:column %1 holds NULL").arg(nullColumn));
    QCOMPARE(m_nCount, 160);
    // A failed read is not undone: the records before the bad one stay in their slots.
    for (int a = 10; a < 14; ++a)
        QCOMPARE(m_slots.m_strName[a], QStringLiteral("P%1").arg(a));
    QFETCH(bool, pnRead);
    QCOMPARE(m_slots.m_strPN[14], pnRead ? QStringLiteral("PN") : QString());
    // The record holds 1 here, so 0 shows that reading stopped before the attribute.
    QCOMPARE(m_slots.m_nAttr[14], 0); // never reached
    QCOMPARE(m_slots.m_strName[15], QString());
}

void TestParamTable::missingDatabaseIsNotCreated()
{
    m_slots.m_strName[3] = QStringLiteral("kept");
    load(QStringLiteral("KTB"));
    writeFlags(QStringLiteral("KTB"), {{QStringLiteral("3"), true}});
    // One message is from the read and one from the write.
    QCOMPARE(m_messages, QStringList({kNoConnection, kNoConnection}));
    // Opening must not create the file, as SQLite does by default; an empty database would turn a
    // missing file into a missing table.
    QVERIFY(!QFile::exists(m_dir->dbPath()));
    QCOMPARE(m_nCount, 160);
    QCOMPARE(m_slots.m_strName[3], QStringLiteral("kept"));
}

void TestParamTable::fileThatIsNoDatabase()
{
    QFile f(m_dir->dbPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    // SQLite opens such a file and fails at the first statement; the open
    // reads the schema, so it is a failed open like a missing file.
    load(QString());
    writeFlags(QString(), {{QStringLiteral("3"), true}});
    QCOMPARE(m_messages, QStringList({kNoConnection, kNoConnection}));
    QCOMPARE(m_nCount, 160);
    // The unchanged size shows that neither the read nor the write replaced the content.
    QCOMPARE(QFileInfo(m_dir->dbPath()).size(), 4096);
}

void TestParamTable::addressesOutsideTheSlots()
{
    const QString t = QStringLiteral("ParametersTable");
    QStringList sql = rows(t, 3);
    // 65536 would land on slot 0 if only its low 16 bits were looked at.
    for (int a : {200, -1, 65536, 199})
        sql << insertParam(t, a, "X", "Outside", "0~1", "0", "", "", 0);
    QVERIFY(makeDatabase(m_dir->dbPath(), sql));
    load(QString());
    // Of the four extra records 200, -1 and 65536 are skipped, which makes the 3 in the message.
    // Address 199 is the last valid one, so the count is 3 + 1 = 4.
    QCOMPARE(m_messages, QStringList(QStringLiteral(
                                    "参数表 ParametersTable 中有 3 条记录未读入：地址不在 0~199 之内，或已超过 200 条。")));
    QCOMPARE(m_nCount, 4);
    // Had 65536 been cut to 16 bits, this would read "Outside".
    QCOMPARE(m_slots.m_strName[0], QStringLiteral("P0"));
    QCOMPARE(m_slots.m_strName[199], QStringLiteral("Outside"));
}

void TestParamTable::readingStopsFillingAfter200Records()
{
    // 200 records fill every slot; a 201st (address 5 again) and a 202nd
    // find no slot left and change nothing.
    const QString t = QStringLiteral("ParametersTable");
    QStringList sql = rows(t, 200);
    // Both addresses are already taken, yet the outcome is the message about skipped records and
    // not the one about duplicates: once 200 records are in, later ones are only counted.
    sql << insertParam(t, 5, "X", "Again", "0~1", "0", "", "", 0)
        << insertParam(t, 6, "X", "Again", "0~1", "0", "", "", 0);
    QVERIFY(makeDatabase(m_dir->dbPath(), sql));
    load(QString());
    QCOMPARE(m_messages, QStringList(QStringLiteral(
                                    "参数表 ParametersTable 中有 2 条记录未读入：地址不在 0~199 之内，或已超过 200 条。")));
    QCOMPARE(m_nCount, 200);
    // The slot still holds the first record's name, not "Again".
    QCOMPARE(m_slots.m_strName[5], QStringLiteral("P5"));
    QCOMPARE(m_slots.m_strName[199], QStringLiteral("P199"));
}

void TestParamTable::oneRecordPerAddress_data()
{
    QTest::addColumn<int>("again");  // the address a second record names
    QTest::addColumn<int>("after");  // records behind it
    QTest::newRow("within the table") << 3 << 2;
    // With nothing behind it, the duplicate must be found on its own record and not when a next
    // one is read.
    QTest::newRow("the last record") << 4 << 0;
    // Address 0 equals the start value of an empty slot or counter, so a check relying on such a
    // value could miss it.
    QTest::newRow("address 0") << 0 << 1;
}

void TestParamTable::oneRecordPerAddress()
{
    // Rows 0..4, then a second record for one of them and the rows 5.. after it.
    QFETCH(int, again);
    QFETCH(int, after);
    const QString t = QStringLiteral("ParametersTableKTB");
    QStringList sql = rows(t, 5);
    sql << insertParam(t, again, "X", "Again", "0~1", "0", "", "", 0);
    // These records follow the duplicate, so an empty slot 5 shows that reading stopped there.
    for (int a = 5; a < 5 + after; ++a)
        sql << insertParam(t, a, "X", QStringLiteral("P%1").arg(a), "0~1", "0", "", "", 0);
    QVERIFY(makeDatabase(m_dir->dbPath(), sql));
    load(QStringLiteral("KTB"));
    QCOMPARE(m_messages, QStringList(QStringLiteral("参数表 ParametersTableKTB 中地址 %1 有不止一条记录："
                                                           "每个地址只能有一条，参数表未读入。").arg(again)));
    QCOMPARE(m_nCount, 160); // not read: the count stays as it was
    QCOMPARE(m_slots.m_strName[again], QStringLiteral("P%1").arg(again)); // the first record's
    QCOMPARE(m_slots.m_strName[5], QString());                           // never reached
}

void TestParamTable::saveAttributes_data()
{
    QTest::addColumn<int>("attr");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<int>("written");
    // Only bit 0 follows the tick: 3 unticked gives 2, 2 ticked gives 3, and 1 ticked stays 1. In
    // the last row 0x8001 loses bit 0 and keeps the top one.
    QTest::newRow("3 unticked") << 3 << false << 2;
    QTest::newRow("2 ticked") << 2 << true << 3;
    QTest::newRow("1 ticked") << 1 << true << 1;
    QTest::newRow("high bits kept") << 0x8001 << false << 0x8000;
}

void TestParamTable::saveAttributes()
{
    QFETCH(int, attr);
    QFETCH(bool, ticked);
    const QString t = QStringLiteral("ParametersTableKTA_W");
    // Eight rows are needed for address 7 to exist. Its stored attribute is 7, which no data row
    // expects, so the final query passes only if the write reached the file.
    QVERIFY(makeDatabase(m_dir->dbPath(), rows(t, 8)));
    // The slot is set by hand without a load; the value written comes from the slot, not from what
    // the table held.
    m_slots.m_nAttr[7] = static_cast<std::uint16_t>(attr);
    writeFlags(QStringLiteral("KTA_W"), {{QStringLiteral("7"), ticked}});
    QCOMPARE(m_messages, QStringList());
    QFETCH(int, written);
    QCOMPARE(int(m_slots.m_nAttr[7]), written);
    QCOMPARE(queryValue(m_dir->dbPath(), QStringLiteral("SELECT Attribute FROM %1 WHERE Address=7").arg(t)).toInt(),
             written);
}

void TestParamTable::saveAttributesWritesOnlyListedRows()
{
    const QString t = QStringLiteral("ParametersTable");
    QVERIFY(makeDatabase(m_dir->dbPath(), rows(t, 6)));
    // The attributes must be loaded first, because the write starts from the slots and not from
    // the stored values.
    load(QString());
    // Rows 2 and 4 are listed; 3 (attribute 3) is not and keeps its bit 0.
    writeFlags(QString(), {{QStringLiteral("2"), true}, {QStringLiteral("4"), true}});
    QCOMPARE(m_messages, QStringList());
    // The inner query sorts by address, so the text lists the attributes from row 0 to row 5.
    const QString sql = QStringLiteral("SELECT group_concat(Attribute) FROM (SELECT Attribute FROM %1 ORDER BY Address)").arg(t);
    // Row 2 goes from 2 to 3 and row 4 from 4 to 5 by setting bit 0; the other rows keep their own
    // address as attribute.
    QCOMPARE(queryValue(m_dir->dbPath(), sql).toString(), QStringLiteral("0,1,3,3,5,5"));
}

void TestParamTable::saveAttributesStopsAtError()
{
    // A table without the Attribute column: the first write fails.
    QVERIFY(makeDatabase(m_dir->dbPath(), {QStringLiteral("CREATE TABLE ParametersTable (Address INTEGER)")}));
    m_slots.m_nAttr[1] = 2;
    m_slots.m_nAttr[2] = 0;
    writeFlags(QString(), {{QStringLiteral("1"), true}, {QStringLiteral("2"), true}});
    // A single message for two listed rows: the write ends at the first failure.
    QCOMPARE(m_messages, QStringList(QStringLiteral("Connection error:no such column: Attribute")));
    QCOMPARE(m_slots.m_nAttr[1], 3); // changed before the failed write
    QCOMPARE(m_slots.m_nAttr[2], 0); // never reached
}

void TestParamTable::statementWithoutRecords()
{
    QVERIFY(makeDatabase(m_dir->dbPath(), rows(QStringLiteral("ParametersTable"), 2)));
    // Both connections are local and close when the function ends, before cleanup() looks for
    // leftovers.
    CDbConnection db;
    QVERIFY(db.Open());
    int seen = 0;
    // An UPDATE returns no records, so the callback is not called and the result is NoRecordSet.
    // The statement is carried out all the same, as the sum at the end shows.
    QCOMPARE(db.ForEachRecord(QStringLiteral("UPDATE ParametersTable SET Attribute=9"),
                              [&](const CDbRecord &) { return ++seen, true; }),
             CDbConnection::NoRecordSet);
    QCOMPARE(seen, 0);
    // Two operations at once never share a connection.
    CDbConnection other;
    QVERIFY(other.Open());
    // Qt finds connections by name, and adding one under a name in use replaces the old one, so
    // each object needs a name of its own.
    QVERIFY(other.connectionName() != db.connectionName());
    // The lambda adds with the comma operator and returns true to go on to the next record. The
    // total is 9 + 9 = 18, so the second connection sees what the first one wrote.
    QCOMPARE(other.ForEachRecord(QStringLiteral("SELECT Attribute FROM ParametersTable"),
                                 [&](const CDbRecord &r) { return seen += r.Word("Attribute"), true; }),
             CDbConnection::Done);
    QCOMPARE(seen, 18);
}

// The DefaultValue text as a factory value: a whole decimal number a
// register holds, or none (never 0 for a text that is no number).
void TestParamTable::factoryValueOfADefault_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value"); // -100000: none
    // Lies outside the 16-bit range, so it cannot be mistaken for a real factory value.
    constexpr int none = -100000;
    QTest::newRow("plain") << "10" << 10;
    QTest::newRow("blanks around, a sign") << " -5 " << -5;
    // Texts from 32768 to 65535 are taken as the unsigned form of a register and wrap: 65535 -
    // 65536 = -1.
    QTest::newRow("65535 is the register's -1") << "65535" << -1;
    QTest::newRow("32768 is -32768") << "32768" << -32768;
    // 65536 is the first number too large, as -32769 is the first too small; the accepted texts
    // span -32768 to 65535.
    QTest::newRow("beyond 16 bits") << "65536" << none;
    QTest::newRow("below -32768") << "-32769" << none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("dash") << "-" << none;
    QTest::newRow("a fraction") << "1.5" << none;
    QTest::newRow("hexadecimal") << "0x10" << none;
    // The whole text has to be a number, unlike the ends of a scope, where reading stops at the
    // first letter.
    QTest::newRow("a number and a unit") << "10ms" << none;
}

void TestParamTable::factoryValueOfADefault()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    const auto v = factory::FactoryValue(text);
    // Checked before the value, so a refused text shows as missing and cannot pass as 0.
    QCOMPARE(v.has_value(), value != -100000);
    if (v)
        QCOMPARE(int(*v), value);
}

QTEST_MAIN(TestParamTable)
#include "tst_params_table.moc"
