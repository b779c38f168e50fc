// The command line's station list (--device): which numbers it takes, in
// which order, and the message for each it refuses. A number that wraps into
// the device byte (256 -> 0, the broadcast address) must never get through.

#include "cli/CliArgs.h"

#include <QtTest>

class TestCliArgs : public QObject {
    Q_OBJECT
private slots:
    void deviceList_data();
    void deviceList();
};

void TestCliArgs::deviceList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("devices"); // empty: refused
    QTest::addColumn<QString>("error");
    QTest::newRow("broadcast address") << "0" << QList<int>{0} << "";
    QTest::newRow("highest station") << "247" << QList<int>{247} << "";
    QTest::newRow("both ends") << "0,247" << QList<int>{0, 247} << "";
    QTest::newRow("order kept") << "5,1,2" << QList<int>{5, 1, 2} << "";
    QTest::newRow("spaces") << " 3 , 4" << QList<int>{3, 4} << "";
    QTest::newRow("above the stations") << "248" << QList<int>{} << "bad device number \"248\" (0..247)";
    QTest::newRow("wraps to the broadcast") << "256" << QList<int>{} << "bad device number \"256\" (0..247)";
    QTest::newRow("wraps to station 1") << "65537" << QList<int>{} << "bad device number \"65537\" (0..247)";
    QTest::newRow("negative") << "-1" << QList<int>{} << "bad device number \"-1\" (0..247)";
    QTest::newRow("bad one after good ones") << "1,2,248" << QList<int>{} << "bad device number \"248\" (0..247)";
    QTest::newRow("twice") << "1,1" << QList<int>{} << "device 1 given twice";
    QTest::newRow("twice, apart") << "3,2,3" << QList<int>{} << "device 3 given twice";
    QTest::newRow("broadcast twice") << "0,0" << QList<int>{} << "device 0 given twice";
    QTest::newRow("empty") << "" << QList<int>{} << "bad device number \"\" (0..247)";
    QTest::newRow("trailing comma") << "1," << QList<int>{} << "bad device number \"\" (0..247)";
    QTest::newRow("not a number") << "one" << QList<int>{} << "bad device number \"one\" (0..247)";
    QTest::newRow("fraction") << "1.5" << QList<int>{} << "bad device number \"1.5\" (0..247)";
    QTest::newRow("hexadecimal") << "0x10" << QList<int>{} << "bad device number \"0x10\" (0..247)";
}

void TestCliArgs::deviceList()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, devices);
    QFETCH(QString, error);
    try {
        const QList<int> got = cli::deviceList(text);
        QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("taken, expected: ") + error));
        QCOMPARE(got, devices);
    } catch (const cli::UsageError &e) {
        QCOMPARE(e.text(), error);
        QVERIFY(devices.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestCliArgs)
#include "tst_cli_args.moc"
