// The motors of the drive database (MotorData) by their type code, from a
// real SQLite file: a row read with its units (the rotor inertia held in
// kg cm^2), a code the table lacks, a database without the table, and rows
// whose numbers are no motor's.
#include "DbFixture.h"

#include "params/MotorTable.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {
// SQLite turns text into a number for a REAL column only where it can. 'n/a' is therefore stored
// as text, which lets a bad row get past the schema and reach the code under test.
const QString kTable = QStringLiteral(
    "Create Table MotorData (Code INTEGER PRIMARY KEY, Name TEXT NOT NULL, RatedTorque REAL NOT NULL, "
    "RotorInertia REAL NOT NULL, TorqueConstant REAL NOT NULL)");
} // namespace

// lookup() goes through a database built anew for each data row, while fields() passes texts
// directly to FromFields() and needs no file.
class TestMotorTable : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private slots:
    // Qt Test runs this first and skips the other tests if it fails, so they can rely on the
    // directory.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void lookup_data();
    void lookup();
    void fields_data();
    void fields();
};

void TestMotorTable::lookup_data()
{
    QTest::addColumn<QStringList>("sql");
    QTest::addColumn<int>("code");
    // The value doubles as the flag for success: lookup() expects a motor exactly when it is above
    // 0.
    QTest::addColumn<double>("rotorInertia"); // kg m^2; 0: no motor
    QTest::addColumn<QString>("why");
    const QStringList rows{kTable, "Insert Into MotorData Values (108, '400W', 1.27, 0.30, 0.45)",
                           "Insert Into MotorData Values (205, '1kW', 4.77, 6.2, 0.92)",
                           "Insert Into MotorData Values (7, 'bad', 'n/a', 1, 1)"};
    QTest::newRow("a motor") << rows << 108 << 0.30e-4 << QString();
    QTest::newRow("another") << rows << 205 << 6.2e-4 << QString();
    QTest::newRow("no such code") << rows << 110 << 0.0 << "no motor 110 in MotorData";
    QTest::newRow("a row that is no motor") << rows << 7 << 0.0 << "motor 7: RatedTorque is no number above 0";
    QTest::newRow("no table") << QStringList{"Create Table Other (a)"} << 108 << 0.0 << "no such table: MotorData";
}

void TestMotorTable::lookup()
{
    QFETCH(QStringList, sql);
    QFETCH(int, code);
    QFETCH(double, rotorInertia);
    QFETCH(QString, why);
    // The row's tag names its directory, which keeps the databases apart; tags must differ and be
    // fit for a file name.
    const QString dir = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(dir));
    // Lookup() is given no path, so the scope has to be set up before the call and outlive it.
    dbfixture::ProgramDirScope scope(dir);
    QVERIFY(dbfixture::makeDatabase(scope.dbPath(), sql));
    QString reason;
    const auto m = motortable::Lookup(code, &reason);
    QCOMPARE(m.has_value(), rotorInertia > 0);
    if (m) {
        QCOMPARE(m->code, code);
        QVERIFY(std::abs(m->rotorInertia - rotorInertia) < 1e-12);
        // Loose bounds that hold for both motors (1.27 and 4.77, 0.45 and 0.92). Torque and
        // constant swapped would fail, as 0.45 is not above 1.
        QVERIFY(m->ratedTorque > 1 && m->torqueConstant > 0.4);
    } else {
        // Only a part of the reason is compared, so text around it may change.
        QVERIFY2(reason.contains(why), qPrintable(reason));
    }
}

void TestMotorTable::fields_data()
{
    QTest::addColumn<QString>("rated");
    QTest::addColumn<QString>("inertia");
    QTest::addColumn<bool>("motor");
    QTest::newRow("numbers") << "1.27" << " 0.30 " << true;
    QTest::newRow("zero") << "0" << "0.3" << false;
    QTest::newRow("negative") << "1.27" << "-0.3" << false;
    QTest::newRow("infinite") << "inf" << "0.3" << false;
    QTest::newRow("not a number") << "1.27" << "nan" << false;
    // A decimal comma is refused, not read as 1 or 127.
    QTest::newRow("text") << "1,27" << "0.3" << false;
    QTest::newRow("empty") << "" << "0.3" << false;
}

void TestMotorTable::fields()
{
    QFETCH(QString, rated);
    QFETCH(QString, inertia);
    QFETCH(bool, motor);
    QString why;
    // Code, name and torque constant are always good here, so the outcome hangs on the two varied
    // texts.
    const auto m = motortable::FromFields(1, QStringLiteral("m"), rated, inertia, QStringLiteral("0.45"), &why);
    QCOMPARE(m.has_value(), motor);
    QCOMPARE(why.isEmpty(), motor);
    if (m)
        QCOMPARE(m->rotorInertia, inertia.toDouble() * 1e-4);
}

QTEST_MAIN(TestMotorTable)
#include "tst_params_motortable.moc"
