// The build tool that turns the sample database's SQL source into LumoDB.db
// and the simulator's table: run as the build runs it, on small sources made
// here. A faulty source fails with its table, row and reason and leaves the
// files it would replace as they were.
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// table() inserts its values by position, so their order must match these eight columns. The text
// columns carry no NOT NULL, which lets a case set one to NULL and leave the objection to the
// tool.
const char kColumns[] = "(Address INTEGER PRIMARY KEY, PN TEXT, Name TEXT, Scope TEXT, "
                        "DefaultValue TEXT, Units TEXT, Remark TEXT, Attribute INTEGER)";

// A parameter table of n rows, 0..n-1, each P0-xx "增益" 0~100 default 10.
QByteArray table(const QByteArray &name, int n)
{
    // With n = 0 the loop adds nothing and only the CREATE TABLE remains, which is how the "empty
    // table" case gets a table that exists but has no rows.
    QByteArray sql = "CREATE TABLE \"" + name + "\" " + kColumns + ";\n";
    for (int a = 0; a < n; ++a)
        sql += "INSERT INTO \"" + name + "\" VALUES (" + QByteArray::number(a) + ", 'P0-" +
               QByteArray::number(a) + "', '增益', '0~100', '10', '', '', 1);\n";
    return sql;
}

// `rows` goes in verbatim after VALUES, so it must hold one or more parenthesised tuples separated
// by commas.
QByteArray alarms(const QByteArray &rows = "('AL-12', '参数存储错误', '存储器损坏')")
{
    // Code has no key or unique constraint here, so SQLite accepts 'AL-7' twice and the duplicate
    // gets as far as the tool's own check.
    return "CREATE TABLE AlarmTable (Code TEXT, Name TEXT, Reason TEXT);\n"
           "INSERT INTO AlarmTable VALUES " + rows + ";\n";
}

// MotorData with the given rows; `key` makes Code the primary key.
QByteArray motors(const QByteArray &rows, bool key = true)
{
    // As an INTEGER PRIMARY KEY, Code would make SQLite itself refuse a duplicate or the text 'x'
    // while the SQL runs. Cases about such codes pass key = false so that the rows load and the
    // tool has to find them. The QByteArray around the first literal is needed because two char
    // pointers cannot be added.
    return QByteArray("CREATE TABLE MotorData (Code INTEGER") + (key ? " PRIMARY KEY" : "") +
           ", Name TEXT, RatedTorque REAL, RotorInertia REAL, TorqueConstant REAL);\n"
           "INSERT INTO MotorData VALUES " + rows + ";\n";
}

// The two tables stand for two models: the part of the name after "ParametersTable" becomes the
// model's name in the header, here "KTB" and the empty string.
QByteArray goodSource() { return table("ParametersTableKTB", 3) + table("ParametersTable", 2) + alarms(); }

struct Run {
    // Stays -1 when the tool did not start, crashed or ran past 30 seconds, so such a run matches
    // neither the 0 nor the 1 the tests expect.
    int exitCode = -1;
    QString stderrText;
};

Run makeDb(const QString &sql, const QString &db, const QString &header)
{
    QProcess p;
    // The arguments go as a list with no shell between, so paths need no quoting. Their order is
    // the tool's: source, database, header.
    p.start(QStringLiteral(MAKELUMODB_PROGRAM), {sql, db, header});
    Run r;
    if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit)
        r.exitCode = p.exitCode();
    r.stderrText = QString::fromUtf8(p.readAllStandardError());
    return r;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Opening with WriteOnly truncates, which lets faultySource() put a faulty source in place of
    // the good one. The file is closed when f goes out of scope, so the bytes are out before the
    // tool is started.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // The marker keeps a missing file apart from an empty one, and shows up in the failure message
    // of checks that print the header.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

} // namespace

class TestMakeLumoDb : public QObject {
    Q_OBJECT

private slots:
    // A sound source gives a database with its tables and the simulator's
    // header with each model's factory values and ranges.
    void goodSourceMakesBoth()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString sql = dir.filePath("s.sql"), db = dir.filePath("LumoDB.db"),
                      header = dir.filePath("LumoTables.h");
        QVERIFY(writeFile(sql, goodSource()));
        const Run r = makeDb(sql, db, header);
        QVERIFY2(r.exitCode == 0, qPrintable(r.stderrText));
        {
            // The inner block ends the life of d and q before removeDatabase() below; Qt warns
            // that a connection is still in use if either outlives it.
            QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", "made");
            d.setDatabaseName(db);
            QVERIFY(d.open());
            QSqlQuery q(d);
            QVERIFY(q.exec("SELECT count(*) FROM ParametersTableKTB") && q.next());
            QCOMPARE(q.value(0).toInt(), 3);
            QVERIFY(q.exec("SELECT Name FROM AlarmTable WHERE Code='AL-12'") && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("参数存储错误"));
        }
        QSqlDatabase::removeDatabase("made");
        const QByteArray h = readFile(header);
        QVERIFY2(h.contains("{\"KTB\", kModel"), h);
        QVERIFY2(h.contains("{\"\", kModel"), h);
        // Minimum, maximum and default of address 2. Only the KTB table has three rows, so this
        // entry must come from it.
        QVERIFY2(h.contains("{0, 100, 10}, // 2"), h);
        // Code 'AL-12' from alarms() arrives as the bare number 12.
        QVERIFY2(h.contains("kAlarmCodes[] = {12}"), h);
        QVERIFY(!QFile::exists(db + ".tmp"));
    }

    // The motors' data reach the simulator in its units (kg m^2 for the
    // inertia the table holds in kg cm^2), as literals that read back the
    // same; a source without MotorData gives no motors.
    void motorData_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QByteArray>("entries");
        // The rows are given as 301, 108 and expected in ascending order of code. The inertia is
        // scaled by 1e-4: 0.3 kg cm^2 becomes 3e-5 kg m^2. Seventeen significant digits are enough
        // for a double to read back exactly, hence tails such as 1.7000000000000003e-05 for 0.17.
        QTest::newRow("two motors") << motors("(301, 'b', 0.64, 0.17, 0.36), (108, 'a', 1.27, 0.3, 0.45)")
                                    << QByteArray("std::array<Motor, 2> kMotors{{\n"
                                                  "    {108, 1.27, 3.0000000000000001e-05, 0.45000000000000001},\n"
                                                  "    {301, 0.64000000000000001, 1.7000000000000003e-05, "
                                                  "0.35999999999999999},\n}};");
        // Whole values keep a decimal point ("2.0"), so they remain floating-point literals in the
        // header.
        QTest::newRow("whole numbers") << motors("(7, 'c', 2, 1, 1)")
                                       << QByteArray("    {7, 2.0, 0.0001, 1.0},\n");
        QTest::newRow("no MotorData") << QByteArray() << QByteArray("std::array<Motor, 0> kMotors{{\n}};");
    }

    void motorData()
    {
        // This local hides the helper table() for the rest of the function.
        QFETCH(QByteArray, table);
        QFETCH(QByteArray, entries);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString sql = dir.filePath("s.sql"), header = dir.filePath("h");
        QVERIFY(writeFile(sql, goodSource() + table));
        const Run r = makeDb(sql, dir.filePath("LumoDB.db"), header);
        QVERIFY2(r.exitCode == 0, qPrintable(r.stderrText));
        const QByteArray h = readFile(header);
        QVERIFY2(h.contains(entries), h);
    }

    void rangeBounds_data()
    {
        QTest::addColumn<QByteArray>("scope");
        QTest::addColumn<QByteArray>("entry"); // the simulator's {min, max, value}
        QTest::newRow("16-bit range") << QByteArray("-32768~32767") << QByteArray("{-32768, 32767, 10}");
        // Limits beyond 16 bits are cut to one step outside the 16-bit range, -32769 and 32768, so
        // every 16-bit value still lies strictly between them.
        QTest::newRow("beyond 16 bits")
            << QByteArray("-2147483648~2147483647") << QByteArray("{-32769, 32768, 10}");
        // Without a tilde the number is not taken as a limit: "100" gives 0..32767, not 0..100.
        QTest::newRow("no tilde: 0..32767") << QByteArray("100") << QByteArray("{0, 32767, 10}");
        QTest::newRow("blanks") << QByteArray(" 5 ~ 20 ") << QByteArray("{5, 20, 10}");
    }

    // The ranges reach the simulator as the program reads the Scope, as
    // literals any compiler takes the same way.
    void rangeBounds()
    {
        QFETCH(QByteArray, scope);
        QFETCH(QByteArray, entry);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString sql = dir.filePath("s.sql"), header = dir.filePath("h");
        // The table has one row, so the UPDATE needs no WHERE. The alarm table has to be there, as
        // a source without one is refused.
        QVERIFY(writeFile(sql, table("ParametersTableKTE", 1) + "UPDATE ParametersTableKTE SET Scope='" +
                                   scope + "';\n" + alarms()));
        const Run r = makeDb(sql, dir.filePath("LumoDB.db"), header);
        QVERIFY2(r.exitCode == 0, qPrintable(r.stderrText));
        const QByteArray h = readFile(header);
        QVERIFY2(h.contains(entry + ", // 0"), h);
    }

    void faultySource_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("reason"); // part of the message
        // Added to the parameter cases so that a missing AlarmTable is not a second fault beside
        // the one under test.
        const QByteArray a = alarms();
        // Addresses 0 and 2 remain; the message names the missing 1, not the row after the gap.
        QTest::newRow("address gap")
            << table("ParametersTableKTE", 3) + "DELETE FROM ParametersTableKTE WHERE Address=1;\n" + a
            << "ParametersTableKTE, address 1: addresses must run from 0 without gaps";
        // 201 rows run from address 0 to 200, so the first one too many is address 200.
        QTest::newRow("more than 200 parameters")
            << table("ParametersTableKTE", 201) + a << "address 200: more than 200 parameters";
        QTest::newRow("default outside its range")
            << table("ParametersTableKTE", 3) + "UPDATE ParametersTableKTE SET DefaultValue='101' "
                                                "WHERE Address=2;\n" + a
            << "address 2: DefaultValue 101 outside its Scope 0~100";
        QTest::newRow("default not a number")
            << table("ParametersTableKTE", 3) + "UPDATE ParametersTableKTE SET DefaultValue='1x' "
                                                "WHERE Address=0;\n" + a
            << "DefaultValue \"1x\" is not a 16-bit number";
        QTest::newRow("NULL text")
            << table("ParametersTableKTE", 3) + "UPDATE ParametersTableKTE SET Remark=NULL "
                                                "WHERE Address=1;\n" + a
            << "address 1: a text field is NULL";
        QTest::newRow("missing column")
            << QByteArray("CREATE TABLE ParametersTableKTE (Address INTEGER, PN TEXT);\n") + a
            << "ParametersTableKTE: no such column";
        QTest::newRow("empty table")
            << table("ParametersTableKTE", 0) + a << "ParametersTableKTE: no parameters";
        QTest::newRow("no parameter table") << a << "no parameter tables";
        QTest::newRow("no alarm table") << table("ParametersTableKTE", 2) << "AlarmTable: no such table";
        QTest::newRow("alarm code twice")
            << table("ParametersTableKTE", 2) + alarms("('AL-7','a','b'),('AL-7','c','d')")
            << "code \"AL-7\"";
        QTest::newRow("alarm code with a leading zero")
            << table("ParametersTableKTE", 2) + alarms("('AL-07','a','b')") << "code \"AL-07\"";
        QTest::newRow("alarm code without AL-")
            << table("ParametersTableKTE", 2) + alarms("('12','a','b')") << "code \"12\"";
        QTest::newRow("alarm cause NULL")
            << table("ParametersTableKTE", 2) + alarms("('AL-3','a',NULL)") << "code \"AL-3\"";
        QTest::newRow("motor inertia 0") << goodSource() + motors("(108, 'm', 1.27, 0, 0.45)")
                                          << "MotorData, code 108: ";
        // SQLite turns text into a number in a REAL column only if the whole text is one, so
        // '1.27x' is stored as text and reaches the tool that way.
        QTest::newRow("motor torque not a number")
            << goodSource() + motors("(108, 'm', '1.27x', 0.3, 0.45)") << "MotorData, code 108: ";
        QTest::newRow("motor torque constant NULL")
            << goodSource() + motors("(108, 'm', 1.27, 0.3, NULL)") << "MotorData, code 108: ";
        QTest::newRow("motor code twice")
            << goodSource() + motors("(108, 'm', 1.27, 0.3, 0.45), (108, 'n', 1, 1, 1)", false)
            << "MotorData, code 108: ";
        // The code itself is unusable here, so the message puts "?" in its place.
        QTest::newRow("motor code not a number")
            << goodSource() + motors("('x', 'm', 1.27, 0.3, 0.45)", false) << "MotorData, code ?: ";
        QTest::newRow("motor column missing")
            << goodSource() + "CREATE TABLE MotorData (Code INTEGER, RatedTorque REAL);\n"
            << "MotorData: no such column";
        // A failure in the SQL is reported under the source's file name, since no table or row can
        // be named.
        QTest::newRow("SQL error") << QByteArray("CREATE TABLE (;") << "s.sql: ";
    }

    // A faulty source fails the build with the reason; the database and the
    // header of the last good run stay as they were, and nothing is left
    // half-made beside them.
    void faultySource()
    {
        QFETCH(QByteArray, source);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString sql = dir.filePath("s.sql"), db = dir.filePath("LumoDB.db"),
                      header = dir.filePath("LumoTables.h");
        QVERIFY(writeFile(sql, goodSource()));
        // This good run provides the files that the faulty one must leave alone; without it the
        // comparisons below would have nothing to protect.
        QCOMPARE(makeDb(sql, db, header).exitCode, 0);
        const QByteArray oldDb = readFile(db), oldHeader = readFile(header);

        QVERIFY(writeFile(sql, source));
        const Run r = makeDb(sql, db, header);
        // Exactly 1, the tool's own refusal; a crash would give -1 and fail here.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.stderrText.startsWith("makelumodb: ") && r.stderrText.contains(reason),
                 qPrintable(r.stderrText));
        QCOMPARE(readFile(db), oldDb);
        QCOMPARE(readFile(header), oldHeader);
        // The three are s.sql, LumoDB.db and LumoTables.h; a leftover temporary file would make a
        // fourth.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);
    }

    // A source that cannot be read, or a database that cannot be written,
    // is a message and a failed build, not an empty database.
    void unreadableAndUnwritable()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const Run missing = makeDb(dir.filePath("none.sql"), dir.filePath("LumoDB.db"),
                                   dir.filePath("h"));
        QCOMPARE(missing.exitCode, 1);
        QVERIFY2(missing.stderrText.contains("cannot read"), qPrintable(missing.stderrText));
        QVERIFY(!QFile::exists(dir.filePath("LumoDB.db")));

        QVERIFY(writeFile(dir.filePath("s.sql"), goodSource()));
        // The directory "no" does not exist, and the tool is expected to fail rather than create
        // it.
        const Run noDir = makeDb(dir.filePath("s.sql"), dir.filePath("no/LumoDB.db"),
                                 dir.filePath("h"));
        QCOMPARE(noDir.exitCode, 1);
        QVERIFY2(noDir.stderrText.contains("cannot create"), qPrintable(noDir.stderrText));
        // A failed database must not leave a header behind either, or the two outputs could
        // disagree.
        QVERIFY(!QFile::exists(dir.filePath("h")));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestMakeLumoDb)
#include "tst_sim_makelumodb.moc"
