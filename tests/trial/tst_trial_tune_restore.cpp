// Every way the tuning assistant can be cut short, on a simulated drive over
// a pseudo-terminal: a cancel, the adapter pulled (and plugged back in a
// second later, the same drive behind the same path) and an alarm, each
// early (after the move with the drive's own gains) and in the middle of the
// gain search. Whatever the end, the motor is stopped, every register the
// assistant may touch reads its original again, the run is reported as
// partial, and no run word went out twice without a stop between.
#include "TuneFixture.h"

#include "common/DriveCommands.h"
#include "common/DriveRegisters.h"
#include "linkport/CLinkport.h"
#include "trial/TuneAssistant.h"

#include <QTimer>
#include <QtTest>

using End = tune::TuneResult::End;

Q_DECLARE_METATYPE(End)

class TestTuneRestore : public QObject {
    Q_OBJECT
private slots:
    void cutShort_data();
    void cutShort();
};

void TestTuneRestore::cutShort_data()
{
    QTest::addColumn<End>("end");
    QTest::addColumn<int>("afterRow"); // the row after which it happens
    QTest::newRow("cancel, early") << End::Cancelled << 1;
    QTest::newRow("cancel, in the search") << End::Cancelled << 4;
    QTest::newRow("link pulled, early") << End::LinkLost << 1;
    QTest::newRow("link pulled, in the search") << End::LinkLost << 4;
    QTest::newRow("alarm, early") << End::Alarm << 1;
    QTest::newRow("alarm, in the search") << End::Alarm << 4;
}

void TestTuneRestore::cutShort()
{
    QFETCH(End, end);
    QFETCH(int, afterRow);
    TuneFixture f;
    drivesim::LoadSettings load;
    load.inertiaRatio = 4;
    load.resonanceHz = 700;
    QVERIFY(f.start(load));
    const auto before = f.touched();
    tune::TuneOptions options = f.options();
    options.reconnectWaitMs = 10000;
    tune::TuneAssistant assistant(f.link());
    int rows = 0;
    bool plugged = true;
    const auto result = f.run(assistant, options, [&](const tune::TuneRun &) {
        if (++rows != afterRow)
            return;
        switch (end) {
        case End::Cancelled:
            assistant.cancel();
            break;
        case End::LinkLost:
            f.unplug();
            plugged = false;
            QTimer::singleShot(1000, [&] { plugged = f.plugBack(); });
            break;
        case End::Alarm:
            f.sim().drive(1).raiseAlarm(15); // AL-15: following error
            break;
        default:
            break;
        }
    });
    QVERIFY2(result, "the assistant did not finish");
    QVERIFY(plugged);
    const tune::TuneResult &r = *result;
    QVERIFY2(r.end == end, qPrintable(r.text));
    QVERIFY(r.partial);
    if (end == End::Alarm)
        QCOMPARE(r.alarmCode, 15);
    // Nothing proposed from a run cut short.
    QVERIFY(!assistant.apply());

    QVERIFY2(r.motorStopped && r.restored, qPrintable(r.text));
    QVERIFY(r.notRestored.empty());
    QCOMPARE(f.touched(), before);
    QCOMPARE(f.sim().drive(1).registerValue(drivereg::kRun), std::uint16_t(DRIVE_STOP_WORD));

    // Each run word is followed by a stop before the next one: no command
    // word was repeated by a retry.
    int runWords = 0;
    std::uint16_t last = DRIVE_STOP_WORD;
    for (const drivesim::LoggedRequest &q : f.sim().requests()) {
        if (q.function != 6 || q.address != drivereg::kRun || q.values.empty())
            continue;
        if (q.values.front() == DRIVE_RUN_WORD) {
            QVERIFY2(last != DRIVE_RUN_WORD, "a run word twice without a stop between");
            ++runWords;
        }
        last = q.values.front();
    }
    QVERIFY(runWords >= 1);
    QCOMPARE(last, std::uint16_t(DRIVE_STOP_WORD));
}

QTEST_GUILESS_MAIN(TestTuneRestore)
#include "tst_trial_tune_restore.moc"
