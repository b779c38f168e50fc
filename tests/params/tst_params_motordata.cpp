// The motors' name-plate data of the drive database: a record's fields taken
// only when each figure is a number above 0, the sample database's motor
// read with its inertia in kg m^2, and a database, table or code that is
// not there said as such; the ranges of a model's parameters from their
// Scope.
#include "params/MotorData.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Checks a reader of motor figures at two levels: texts handed straight to motorFromFields(), and
// whole records fetched from a SQLite file by readMotor() and readRanges(). Qt Test calls fields()
// and notThere() once for each row of their _data() partners. The good database is the file
// LUMODB_DB names, while broken ones are built in a temporary directory that goes with the test.
// No state is held between tests.
class TestMotorData : public QObject {
    Q_OBJECT
private slots:
    void fields_data();
    void fields();
    void sampleDatabase();
    void notThere_data();
    void notThere();
    void ranges();
};

void TestMotorData::fields_data()
{
    // fields() reads items 0 to 4 without checking the size, so a row needs five texts.
    QTest::addColumn<QStringList>("record"); // Code, Name, RatedTorque, RotorInertia, TorqueConstant
    QTest::addColumn<bool>("taken");
    QTest::addColumn<double>("inertia"); // kg m^2 when taken
    // The inertia goes in as kg cm^2: 0.30 times 1e-4 gives 0.30e-4 kg m^2.
    QTest::newRow("name plate") << QStringList{"108", "400W", "1.27", "0.30", "0.45"} << true << 0.30e-4;
    QTest::newRow("blanks around") << QStringList{" 205 ", "", " 4.77", "6.2 ", "0.92"} << true << 6.2e-4;
    QTest::newRow("zero inertia") << QStringList{"1", "", "1.27", "0", "0.45"} << false << 0.0;
    QTest::newRow("negative torque") << QStringList{"1", "", "-1.27", "0.3", "0.45"} << false << 0.0;
    QTest::newRow("text figure") << QStringList{"1", "", "1.27", "0.3", "abc"} << false << 0.0;
    QTest::newRow("infinite") << QStringList{"1", "", "inf", "0.3", "0.45"} << false << 0.0;
    QTest::newRow("not a number") << QStringList{"1", "", "1.27", "nan", "0.45"} << false << 0.0;
    QTest::newRow("code not whole") << QStringList{"1.5", "", "1.27", "0.3", "0.45"} << false << 0.0;
    QTest::newRow("empty") << QStringList{"", "", "", "", ""} << false << 0.0;
}

void TestMotorData::fields()
{
    QFETCH(QStringList, record);
    QFETCH(bool, taken);
    QFETCH(double, inertia);
    QString why;
    const auto m = motordata::motorFromFields(record[0], record[1], record[2], record[3], record[4], &why);
    QCOMPARE(m.has_value(), taken);
    // A reason is given exactly when no motor is: a refused row must leave text in why.
    QCOMPARE(why.isEmpty(), taken);
    if (m)
        QVERIFY(qFuzzyCompare(m->rotorInertia, inertia));
}

void TestMotorData::sampleDatabase()
{
    const motordata::MotorRead r = motordata::readMotor(108, QStringLiteral(LUMODB_DB));
    // QVERIFY2 leaves the function on failure, so the motor is dereferenced below only when there
    // is one.
    QVERIFY2(r.motor, qPrintable(r.error));
    QCOMPARE(r.motor->code, 108);
    QCOMPARE(r.motor->ratedTorque, 1.27);
    QVERIFY(qFuzzyCompare(r.motor->rotorInertia, 0.30e-4));
    QCOMPARE(r.motor->torqueConstant, 0.45);
}

void TestMotorData::notThere_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("no such code") << "code";
    QTest::newRow("no database") << "file";
    QTest::newRow("no table") << "table";
    QTest::newRow("a record with text") << "record";
}

void TestMotorData::notThere()
{
    QFETCH(QString, what);
    QTemporaryDir dir;
    QString path = QStringLiteral(LUMODB_DB);
    int code = 108;
    if (what == "code")
        code = 999;
    // The directory exists and the file does not, the case in which SQLite by default creates an
    // empty database on opening.
    if (what == "file")
        path = dir.filePath(QStringLiteral("missing.db"));
    if (what == "table" || what == "record") {
        path = dir.filePath(QStringLiteral("made.db"));
        {
            // The inner block destroys the query and the handle before removeDatabase(), which
            // must not run while either still uses the connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // This table makes the file a real database, so the "table" row fails for want of
            // MotorData and not for an unreadable file.
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE Other (x INTEGER)")));
            if (what == "record") {
                QVERIFY(q.exec(QStringLiteral("CREATE TABLE MotorData (Code INTEGER, Name TEXT, RatedTorque, "
                                              "RotorInertia, TorqueConstant)")));
                // SQLite keeps 'heavy' as text in the untyped column, so the record is found and
                // only its torque fails.
                QVERIFY(q.exec(QStringLiteral("INSERT INTO MotorData VALUES (108, 'x', 'heavy', 0.3, 0.45)")));
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("make"));
    }
    const motordata::MotorRead r = motordata::readMotor(code, path);
    QVERIFY(!r.motor);
    QVERIFY(!r.error.isEmpty());
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing.db")))); // never made
}

void TestMotorData::ranges()
{
    const motordata::RangesRead r =
        motordata::readRanges(QStringLiteral("KTA_X"), {5, 17, 18, 52, 58, 199}, QStringLiteral(LUMODB_DB));
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.ranges.at(17), std::make_pair(1, 3000));
    QCOMPARE(r.ranges.at(52), std::make_pair(50, 5000));
    QCOMPARE(r.ranges.at(58), std::make_pair(0, 10000));
    QVERIFY(!r.ranges.count(19)); // not asked for
    // An unknown model gives an error and no ranges at all.
    const motordata::RangesRead none = motordata::readRanges(QStringLiteral("NOSUCH"), {17}, QStringLiteral(LUMODB_DB));
    QVERIFY(!none.error.isEmpty());
    QVERIFY(none.ranges.empty());
}

QTEST_GUILESS_MAIN(TestMotorData)
#include "tst_params_motordata.moc"
