// The tuning assistant on a simulated drive over a pseudo-terminal, every
// exchange a Modbus RTU frame: for loads of known inertia and resonance it
// finds the ratio, sets a notch at the resonance (none on a rigid shaft),
// and the gains it proposes beat the factory's on the verification move; the
// drive holds its own values again when the run is over.
#include "TuneFixture.h"

#include "common/DriveRegisters.h"
#include "trial/TuneAssistant.h"

#include <QtTest>

#include <cmath>

using tune::TuneResult;

namespace {

// Every row as it came, for the log of a failed case.
QString rowText(const tune::TuneRun &r)
{
    return QStringLiteral("#%1 kind %2 gain %3 Hz Ti %4 Kp %5: overshoot %6 %, settling %7 ms, error %8, peak %9 Hz %10 dB: %11")
        .arg(r.index)
        .arg(int(r.kind))
        .arg(r.speedGainHz)
        .arg(r.integralTime)
        .arg(r.positionGain)
        .arg(r.overshootPct, 0, 'f', 1)
        .arg(r.settling2 * 1e3, 0, 'f', 1)
        .arg(r.peakErrorCounts, 0, 'f', 0)
        .arg(r.peakHz, 0, 'f', 0)
        .arg(r.peakDb, 0, 'f', 1)
        .arg(tune::verdictText(r.verdict));
}

int proposed(const TuneResult &r, std::uint16_t reg)
{
    for (const tune::ProposedRegister &p : r.registers)
        if (p.address == reg)
            return p.proposed;
    return -1;
}

} // namespace

class TestTune : public QObject {
    Q_OBJECT
private slots:
    void tuneOnLoad_data();
    void tuneOnLoad();
};

void TestTune::tuneOnLoad_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("resonance"); // Hz, 0: a rigid shaft
    QTest::newRow("ratio 1, 400 Hz") << 1.0 << 400.0;
    QTest::newRow("ratio 4, 700 Hz") << 4.0 << 700.0;
    QTest::newRow("ratio 10, 1200 Hz") << 10.0 << 1200.0;
    QTest::newRow("ratio 6, 900 Hz") << 6.0 << 900.0;
    QTest::newRow("ratio 4, rigid") << 4.0 << 0.0;

}

void TestTune::tuneOnLoad()
{
    QFETCH(double, ratio);
    QFETCH(double, resonance);
    TuneFixture f;
    drivesim::LoadSettings load;
    load.inertiaRatio = ratio;
    load.resonanceHz = resonance;
    QVERIFY(f.start(load));
    const auto before = f.touched();
    tune::TuneAssistant assistant(f.link());
    QStringList log;
    const auto result = f.run(assistant, f.options(), [&](const tune::TuneRun &r) { log << rowText(r); });
    QVERIFY2(result, "the assistant did not finish");
    const TuneResult &r = *result;
    for (const tune::NotchFound &n : r.notches)
        log << QStringLiteral("notch %1: %2 Hz width %3 depth %4 (peak %5 Hz, %6 dB)")
                   .arg(n.number).arg(n.frequencyHz).arg(n.width).arg(n.depth).arg(n.peakHz).arg(n.peakDb);
    const QString rows = log.join(u'\n');
    QVERIFY2(r.end == TuneResult::End::Done && !r.partial, qPrintable(r.text + u'\n' + rows));

    // The inertia ratio within 10 %, written as the drive's P2-18 (%).
    QVERIFY(r.inertiaFound);
    QVERIFY2(std::fabs(r.inertia.loadRatio - ratio) <= 0.1 * ratio,
             qPrintable(QStringLiteral("ratio %1 for %2").arg(r.inertia.loadRatio).arg(ratio)));
    QCOMPARE(proposed(r, drivereg::kInertiaRatio), int(std::lround(100 * r.inertia.loadRatio)));

    // A notch within 5 % of the resonance; none on a rigid shaft.
    if (resonance > 0) {
        QVERIFY2(!r.notches.empty(), qPrintable(rows));
        QVERIFY2(std::fabs(r.notches.front().frequencyHz - resonance) <= 0.05 * resonance,
                 qPrintable(QStringLiteral("notch at %1 Hz\n").arg(r.notches.front().frequencyHz) + rows));
        QCOMPARE(proposed(r, drivereg::kNotch1Frequency), r.notches.front().frequencyHz);
    } else {
        QVERIFY2(r.notches.empty(), qPrintable(rows));
        QCOMPARE(proposed(r, drivereg::kNotch1Frequency), 5000);
        QCOMPARE(proposed(r, drivereg::kNotch2Frequency), 5000);
    }

    // The verification move beats the factory gains.
    QVERIFY(r.verified.valid && r.reference.valid);
    QVERIFY2(r.verified.overshootPct <= 5, qPrintable(rows));
    QVERIFY2(!r.verified.ringing, qPrintable(rows));
    QVERIFY2(r.verified.settling2 <= 0.6 * r.reference.settling2,
             qPrintable(QStringLiteral("settling %1 s against %2 s\n").arg(r.verified.settling2).arg(r.reference.settling2) + rows));
    // Every gain within its range in the database.
    for (const tune::ProposedRegister &p : r.registers) {
        const tune::RegisterRange range = f.options().ranges.at(p.address);
        QVERIFY2(p.proposed >= range.min && p.proposed <= range.max, qPrintable(p.name));
    }

    // The drive holds its own values again, its motor stopped.
    QVERIFY(r.restored && r.motorStopped);
    QCOMPARE(f.touched(), before);
    QCOMPARE(f.sim().drive(1).registerValue(drivereg::kRun), std::uint16_t(0));

    // 应用 writes the proposal, 恢复原值 the originals again.
    QSignalSpy written(&assistant, &tune::TuneAssistant::written);
    QVERIFY(assistant.apply());
    QVERIFY(!assistant.apply()); // one write at a time
    QVERIFY(written.wait(10000));
    QVERIFY(written.last().at(0).value<tune::WriteOutcome>().ok);
    for (const tune::ProposedRegister &p : r.registers)
        QCOMPARE(int(std::int16_t(f.sim().drive(1).registerValue(p.address))), p.proposed);
    QVERIFY(assistant.restoreOriginals());
    QVERIFY(written.wait(10000));
    QVERIFY(written.last().at(0).value<tune::WriteOutcome>().ok);
    QCOMPARE(f.touched(), before);
}

QTEST_GUILESS_MAIN(TestTune)
#include "tst_trial_tune.moc"
