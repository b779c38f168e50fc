// Every way the tuning assistant can be cut short, on a simulated drive over
// a pseudo-terminal: a cancel, the adapter pulled (and plugged back in a
// second later, the same drive behind the same path) and an alarm, each
// early (after the move with the drive's own gains) and in the middle of the
// gain search. Whatever the end, the motor is stopped, every register the
// assistant may touch reads its original again, the run is reported as
// partial, and no run word went out twice without a stop between. On a
// model with a second alarm register, an alarm there ends the run alike.
// Another drive plugged in where the pulled one was gets nothing written.
#include "TuneFixture.h"

#include "common/DriveCommands.h"
#include "common/DriveRegisters.h"
#include "linkport/CLinkport.h"
#include "sim/ServoModel.h"
#include "trial/TuneAssistant.h"
#include "trial/TuneDrive.h"

#include <QTimer>
#include <QtTest>

#include <algorithm>

using End = tune::TuneResult::End;

Q_DECLARE_METATYPE(End)

class TestTuneRestore : public QObject {
    Q_OBJECT
private slots:
    void cutShort_data();
    void cutShort();
    void otherDrive_data();
    void otherDrive();
    void restoreButtonAfterReopen_data();
    void restoreButtonAfterReopen();
};

void TestTuneRestore::cutShort_data()
{
    QTest::addColumn<End>("end");
    QTest::addColumn<int>("afterRow"); // the row after which it happens
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("secondRegister"); // the alarm shows in 202, not 160
    const QString kta = QStringLiteral("KTA_X"), ktb = QStringLiteral("KTB");
    QTest::newRow("cancel, early") << End::Cancelled << 1 << kta << false;
    QTest::newRow("cancel, in the search") << End::Cancelled << 4 << kta << false;
    QTest::newRow("link pulled, early") << End::LinkLost << 1 << kta << false;
    QTest::newRow("link pulled, in the search") << End::LinkLost << 4 << kta << false;
    QTest::newRow("alarm, early") << End::Alarm << 1 << kta << false;
    QTest::newRow("alarm, in the search") << End::Alarm << 4 << kta << false;
    QTest::newRow("second alarm register, in the search") << End::Alarm << 4 << ktb << true;
}

void TestTuneRestore::cutShort()
{
    QFETCH(End, end);
    QFETCH(int, afterRow);
    QFETCH(QString, model);
    QFETCH(bool, secondRegister);
    TuneFixture f;
    drivesim::LoadSettings load;
    load.inertiaRatio = 4;
    load.resonanceHz = 700;
    QVERIFY(f.start(load, 0, model.toStdString()));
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
            if (secondRegister)
                f.sim().drive(1).setAlarms(0, 15);
            else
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

void TestTuneRestore::otherDrive_data()
{
    QTest::addColumn<quint16>("reg");
    QTest::addColumn<int>("change"); // added to the tuned drive's original of reg on the drive plugged in
    QTest::newRow("another motor") << quint16(drivereg::kMotorCode) << 1;
    QTest::newRow("the same motor, another speed gain") << quint16(drivereg::kSpeedGain) << 3;
    QTest::newRow("the same motor, another inertia ratio") << quint16(drivereg::kInertiaRatio) << 50;
}

// The adapter pulled in the middle of the search and another drive plugged
// in behind the same path: the assistant reads it back, writes nothing to
// it, not even the stop word, and says so, every register not restored.
void TestTuneRestore::otherDrive()
{
    QFETCH(quint16, reg);
    QFETCH(int, change);
    TuneFixture f;
    drivesim::LoadSettings load;
    load.inertiaRatio = 4;
    load.resonanceHz = 700;
    QVERIFY(f.start(load));
    const std::uint16_t otherValue = std::uint16_t(f.touched().at(reg) + change);
    tune::TuneOptions options = f.options();
    options.reconnectWaitMs = 10000;
    tune::TuneAssistant assistant(f.link());
    int rows = 0;
    bool plugged = true;
    std::map<std::uint16_t, std::uint16_t> otherBefore;
    const auto result = f.run(assistant, options, [&](const tune::TuneRun &) {
        if (++rows != 4)
            return;
        f.unplug();
        plugged = false;
        QTimer::singleShot(1000, [&] {
            plugged = f.plugOther({{reg, otherValue}});
            if (plugged)
                otherBefore = TuneFixture::touched(f.other());
        });
    });
    QVERIFY2(result, "the assistant did not finish");
    QVERIFY(plugged);
    // The case holds only when the tuned drive was never sent that value.
    for (const drivesim::LoggedRequest &q : f.sim().requests())
        if (q.function == 6 && q.address == reg)
            QVERIFY2(q.values.front() != otherValue, "the value the other drive holds was written to the first");
    const tune::TuneResult &r = *result;
    QVERIFY2(r.end == End::LinkLost, qPrintable(r.text));
    QVERIFY(r.partial);
    QVERIFY2(r.otherDrive, qPrintable(r.text));
    QVERIFY2(r.text.contains(QStringLiteral("another drive")), qPrintable(r.text));
    QVERIFY2(r.text.contains(QStringLiteral("register %1").arg(reg)), qPrintable(r.text));
    QVERIFY(!r.restored);
    auto listed = r.notRestored;
    std::sort(listed.begin(), listed.end());
    auto all = tune::touchedRegisters();
    std::sort(all.begin(), all.end());
    QCOMPARE(listed, all);
    QVERIFY(!assistant.apply());

    // It was read, never written: its registers as it had them.
    QVERIFY(!otherBefore.empty());
    QCOMPARE(TuneFixture::touched(f.other()), otherBefore);
    int reads = 0;
    for (const drivesim::LoggedRequest &q : f.other().requests()) {
        QVERIFY2(q.function != 6 && q.function != 16,
                 qPrintable(QStringLiteral("written to register %1").arg(q.address)));
        reads += q.function == 3;
    }
    QVERIFY(reads > 0);
}

void TestTuneRestore::restoreButtonAfterReopen_data()
{
    QTest::addColumn<bool>("other"); // another drive behind the reopened port
    QTest::newRow("the same drive") << false;
    QTest::newRow("another motor") << true;
}

// 恢复原值 after the run, once the port was pulled and reopened: the same
// drive gets its originals, another one nothing.
void TestTuneRestore::restoreButtonAfterReopen()
{
    QFETCH(bool, other);
    TuneFixture f;
    QVERIFY(f.start({}));
    tune::TuneAssistant assistant(f.link());
    const auto result = f.run(assistant, f.options(), [&](const tune::TuneRun &) { assistant.cancel(); });
    QVERIFY2(result && result->end == End::Cancelled && result->restored, result ? qPrintable(result->text) : "");

    const std::uint16_t motor = f.sim().drive(1).registerValue(drivereg::kMotorCode);
    f.unplug();
    QVERIFY(QTest::qWaitFor([&] { return f.link()->CheckLink() != 0; }, 5000));
    QVERIFY(other ? f.plugOther({{drivereg::kMotorCode, std::uint16_t(motor + 1)}}) : f.plugBack());
    drivesim::DriveSim &behind = other ? f.other() : f.sim();
    behind.clearRequests();
    const auto before = TuneFixture::touched(behind);
    QVERIFY(f.link()->ReopenCom());

    QSignalSpy written(&assistant, &tune::TuneAssistant::written);
    QVERIFY(assistant.restoreOriginals());
    QVERIFY(written.wait(10000));
    const auto out = written.at(0).at(0).value<tune::WriteOutcome>();
    QCOMPARE(out.ok, !other);
    QCOMPARE(out.text.contains(QStringLiteral("another drive")), other);
    QCOMPARE(out.failed.size(), other ? tune::touchedRegisters().size() : 0);
    int writes = 0;
    for (const drivesim::LoggedRequest &q : behind.requests())
        writes += q.function == 6 || q.function == 16;
    QVERIFY2(other ? writes == 0 : writes > 0, qPrintable(QString::number(writes)));
    QCOMPARE(TuneFixture::touched(behind), before);
}

QTEST_GUILESS_MAIN(TestTuneRestore)
#include "tst_trial_tune_restore.moc"
