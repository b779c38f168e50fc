// What the parameter window knows of the drive's values: which addresses a
// loaded file marks, and what unmarks them again.
#include "params/DriveValues.h"

#include <QtTest>

#include <climits>

class TestDriveValues : public QObject {
    Q_OBJECT
private slots:
    void fileLoadMarks_data();
    void fileLoadMarks();
    void theDriveTakingAValueUnmarks();
    void aLocalChangeIsMarkedAgainstTheDrive();
    void outsideTheSlotsNothingIsKnown();
};

void TestDriveValues::fileLoadMarks_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("drive");    // read from the drive; INT_MIN: never read
    QTest::addColumn<int>("loaded");   // the file's value
    QTest::addColumn<int>("count");    // the parameters of the model
    QTest::addColumn<bool>("marked");
    QTest::newRow("differs") << 5 << 12 << 13 << 45 << true;
    QTest::newRow("equal") << 5 << 12 << 12 << 45 << false;
    QTest::newRow("negative, differs") << 0 << -65 << 65 << 45 << true;
    QTest::newRow("equal in the 16 bits the drive keeps") << 7 << -1 << 65535 << 45 << false;
    QTest::newRow("beyond 16 bits, differs there") << 7 << 5 << 65536 + 6 << 45 << true;
    QTest::newRow("never read from the drive") << 9 << INT_MIN << 13 << 45 << false;
    QTest::newRow("beyond the model's parameters") << 45 << 1 << 2 << 45 << false;
    QTest::newRow("last parameter") << 44 << 1 << 2 << 45 << true;
    QTest::newRow("monitor block start") << 140 << 1 << 2 << 200 << false;
    QTest::newRow("monitor block end") << 155 << 1 << 2 << 200 << false;
    QTest::newRow("after the monitor block") << 156 << 1 << 2 << 200 << true;
    QTest::newRow("before the monitor block") << 139 << 1 << 2 << 200 << true;
    QTest::newRow("alarm code") << 160 << 1 << 2 << 200 << false;
}

void TestDriveValues::fileLoadMarks()
{
    QFETCH(int, address);
    QFETCH(int, drive);
    QFETCH(int, loaded);
    QFETCH(int, count);
    CDriveValues d;
    CDriveValues::Values values{};
    for (int a = 0; a < kParamSlotCount; ++a) {
        values[a] = a;
        if (a != address)
            d.Took(a, a); // everything else agrees with the drive
    }
    if (drive != INT_MIN)
        d.Took(address, drive);
    values[address] = loaded;
    const int markedCount = d.MarkDiffering(values, count);
    QFETCH(bool, marked);
    QCOMPARE(d.IsMarked(address), marked);
    QCOMPARE(markedCount, marked ? 1 : 0);
    QCOMPARE(d.IsKnown(address), drive != INT_MIN);
    if (drive != INT_MIN)
        QCOMPARE(d.DriveValue(address), std::int16_t(drive));
}

void TestDriveValues::theDriveTakingAValueUnmarks()
{
    CDriveValues d;
    CDriveValues::Values values{};
    for (int a = 0; a < 20; ++a)
        d.Took(a, 100 + a);
    values[3] = 1;
    values[4] = 2;
    QCOMPARE(d.MarkDiffering(values, 20), 20); // every value differs
    d.Took(3, 1); // the drive took the file's value
    d.Took(4, 7); // or answers something else: that is what it holds
    QVERIFY(!d.IsMarked(3));
    QVERIFY(!d.IsMarked(4));
    QCOMPARE(d.DriveValue(4), 7);
    QVERIFY(d.IsMarked(5));
    // A second load compares with what the drive holds now, and unmarks
    // what agrees.
    for (int a = 0; a < 20; ++a)
        values[a] = a == 3 ? 1 : 100 + a;
    values[4] = 7;
    QCOMPARE(d.MarkDiffering(values, 20), 0);
}

void TestDriveValues::aLocalChangeIsMarkedAgainstTheDrive()
{
    CDriveValues d;
    d.Took(8, 40);
    d.Remark(8, -1);
    QVERIFY(d.IsMarked(8));
    d.Remark(8, 40);
    QVERIFY(!d.IsMarked(8));
    d.Remark(9, 5); // never read: nothing to differ from
    QVERIFY(!d.IsMarked(9));
}

void TestDriveValues::outsideTheSlotsNothingIsKnown()
{
    CDriveValues d;
    for (int a : {-1, kParamSlotCount, 1 << 20}) {
        d.Took(a, 3);
        d.Remark(a, 4);
        QVERIFY(!d.IsKnown(a));
        QVERIFY(!d.IsMarked(a));
        QCOMPARE(d.DriveValue(a), 0);
    }
}

QTEST_GUILESS_MAIN(TestDriveValues)
#include "tst_params_drivevalues.moc"
