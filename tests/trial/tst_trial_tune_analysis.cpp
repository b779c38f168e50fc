// What the tuning assistant reads off a capture, on synthetic data: the
// resonance and anti-resonance of a two-mass load from its speed and torque
// (none on a rigid shaft), the notch a resonance's peak gets, the ring of a
// speed error, the verdict of a run, the gains of a speed gain, and the
// moves that stay inside the user's travel.
#include "trial/TuneAnalysis.h"
#include "trial/TuneEngine.h"

#include <QtTest>

#include <cmath>
#include <random>

namespace ta = tuneanalysis;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = 5000; // samples/s, as the assistant captures

// A motor of inertia jm on a shaft (resonance fr, damping zeta) to a load
// of ratio x jm, driven open-loop by a torque of random steps; the motor's
// speed (rpm) and the torque (% of 1 N m) at kRate. fr 0: a rigid shaft.
struct Record {
    std::vector<double> speed, torque;
};
Record twoMass(double ratio, double fr, double zeta, int samples = 2048)
{
    const double jm = 3e-5, jl = ratio * jm;
    const double w = 2 * kPi * fr;
    const double k = w * w * jm * jl / (jm + jl);
    const double c = 2 * zeta * w * jm * jl / (jm + jl);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> step(-0.2, 0.2);
    Record r;
    double wm = 0, wl = 0, twist = 0, torque = 0;
    const int sub = 40;
    const double h = 1 / kRate / sub;
    for (int i = 0; i < samples; ++i) {
        if (i % 8 == 0)
            torque = step(rng);
        for (int s = 0; s < sub; ++s) {
            if (fr > 0) {
                const double shaft = k * twist + c * (wm - wl);
                wm += (torque - shaft) / jm * h;
                wl += shaft / jl * h;
                twist += (wm - wl) * h;
            } else {
                wm += torque / (jm + jl) * h;
            }
        }
        r.speed.push_back(wm * 60 / (2 * kPi));
        r.torque.push_back(100 * torque);
    }
    return r;
}

} // namespace

class TestTuneAnalysis : public QObject {
    Q_OBJECT
private slots:
    void resonance_data();
    void resonance();
    void missingSamples();
    void notch_data();
    void notch();
    void widerNotch_data();
    void widerNotch();
    void meanResponse();
    void ring_data();
    void ring();
    void verdict_data();
    void verdict();
    void gains_data();
    void gains();
    void moves_data();
    void moves();
};

void TestTuneAnalysis::resonance_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("fr");
    QTest::addColumn<double>("zeta");
    QTest::newRow("ratio 1, 400 Hz") << 1.0 << 400.0 << 0.05;
    QTest::newRow("ratio 4, 700 Hz") << 4.0 << 700.0 << 0.05;
    QTest::newRow("ratio 10, 1200 Hz") << 10.0 << 1200.0 << 0.05;
    QTest::newRow("ratio 4, 700 Hz, damped") << 4.0 << 700.0 << 0.15;
    QTest::newRow("ratio 2, 250 Hz, light") << 2.0 << 250.0 << 0.02;
    QTest::newRow("rigid") << 4.0 << 0.0 << 0.05;
}

void TestTuneAnalysis::resonance()
{
    QFETCH(double, ratio);
    QFETCH(double, fr);
    QFETCH(double, zeta);
    const Record r = twoMass(ratio, fr, zeta);
    const ta::Inertance in = ta::inertance(r.speed, r.torque, kRate);
    QVERIFY(!in.empty());
    const std::vector<ta::Resonance> found = ta::resonances(in, ratio, 3);
    if (fr == 0) {
        QVERIFY(found.empty());
        return;
    }
    QVERIFY(!found.empty());
    QVERIFY2(std::fabs(found.front().hz - fr) <= 0.03 * fr, qPrintable(QString::number(found.front().hz)));
    const double fa = fr / std::sqrt(1 + ratio);
    // The dip is read more coarsely (it only places the search for the peak).
    QVERIFY2(std::fabs(found.front().antiHz - fa) <= 0.15 * fa, qPrintable(QString::number(found.front().antiHz)));
    // The notched one is left out, and with it the only resonance there is.
    QVERIFY(ta::resonances(in, ratio, 3, {found.front().hz}).empty());
}

void TestTuneAnalysis::missingSamples()
{
    // A lost block is skipped: the resonance stays where it was.
    Record r = twoMass(4, 700, 0.05, 4096);
    for (int i = 1500; i < 1540; ++i)
        r.speed[std::size_t(i)] = std::numeric_limits<double>::quiet_NaN();
    const std::vector<ta::Resonance> found = ta::resonances(ta::inertance(r.speed, r.torque, kRate), 4, 1);
    QVERIFY(!found.empty());
    QVERIFY(std::fabs(found.front().hz - 700) <= 0.03 * 700);
}

void TestTuneAnalysis::notch_data()
{
    QTest::addColumn<double>("hz");
    QTest::addColumn<double>("overLineDb");
    QTest::addColumn<double>("widthHz");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("depth");
    // depth: 100 x 10^(-(peak + 20) / 20), at most 10; width: 3 x the peak's
    // band, at least 0.3 of the frequency, in tenths less one (notch 2 only).
    QTest::newRow("notch 1 keeps width 2") << 700.4 << 6.0 << 140.0 << 1 << 700 << 2 << 5;
    QTest::newRow("narrow peak, notch 2") << 700.0 << 6.0 << 35.0 << 2 << 700 << 2 << 5;
    QTest::newRow("broad peak, notch 2") << 1000.0 << 20.0 << 300.0 << 2 << 1000 << 8 << 1;
    QTest::newRow("very broad, width capped") << 1000.0 << 20.0 << 1000.0 << 2 << 1000 << 20 << 1;
    QTest::newRow("flat peak, depth capped") << 400.0 << 0.0 << 40.0 << 1 << 400 << 2 << 10;
    QTest::newRow("below the register's range") << 30.0 << 10.0 << 3.0 << 1 << 50 << 2 << 3;
}

void TestTuneAnalysis::notch()
{
    QFETCH(double, hz);
    QFETCH(double, overLineDb);
    QFETCH(double, widthHz);
    QFETCH(int, number);
    ta::Resonance r;
    r.hz = hz;
    r.overLineDb = overLineDb;
    r.widthHz = widthHz;
    const tune::NotchFound n = ta::notchFor(r, number);
    QCOMPARE(n.number, number);
    QTEST(n.frequencyHz, "frequency");
    QTEST(n.width, "width");
    QTEST(n.depth, "depth");
    QCOMPARE(n.peakHz, hz);
}

void TestTuneAnalysis::widerNotch_data()
{
    QTest::addColumn<int>("firstWidth");
    QTest::addColumn<int>("width");
    QTest::newRow("notch 1's fixed width") << 2 << 5;
    QTest::newRow("twice the band") << 4 << 9;
    QTest::newRow("capped") << 12 << 20;
}

void TestTuneAnalysis::widerNotch()
{
    QFETCH(int, firstWidth);
    tune::NotchFound first;
    first.number = 1;
    first.frequencyHz = 708;
    first.width = firstWidth;
    first.depth = 5;
    first.peakHz = 707.9;
    const tune::NotchFound n = ta::widerNotch(first);
    QCOMPARE(n.number, 2);
    QTEST(n.width, "width");
    QCOMPARE(n.frequencyHz, 708);
    QCOMPARE(n.depth, 5);
    QCOMPARE(n.peakHz, 707.9);
}

void TestTuneAnalysis::meanResponse()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ta::Inertance a, b, c;
    a.binHz = b.binHz = c.binHz = 2.5;
    a.levelDb = {10, nan, 30, nan};
    b.levelDb = {20, 40, nan, nan};
    c.levelDb = {1, 2, 3};
    const ta::Inertance m = ta::meanOf({a, b});
    QCOMPARE(m.binHz, 2.5);
    QCOMPARE(m.levelDb.size(), std::size_t(4));
    QCOMPARE(m.levelDb[0], 15.0);
    QCOMPARE(m.levelDb[1], 40.0); // a bin missing in one is the other's
    QCOMPARE(m.levelDb[2], 30.0);
    QVERIFY(std::isnan(m.levelDb[3]));
    QVERIFY(ta::meanOf({a, c}).empty()); // records of another length
    QVERIFY(ta::meanOf({}).empty());
    // The mean of two records of the same load finds its resonance.
    const Record r1 = twoMass(4, 700, 0.05), r2 = twoMass(4, 700, 0.05, 2048);
    const auto found = ta::resonances(ta::meanOf({ta::inertance(r1.speed, r1.torque, kRate),
                                                  ta::inertance(r2.speed, r2.torque, kRate)}), 4, 1);
    QVERIFY(!found.empty());
    QVERIFY(std::fabs(found.front().hz - 700) <= 0.03 * 700);
}

void TestTuneAnalysis::ring_data()
{
    QTest::addColumn<double>("ringHz"); // 0: none
    QTest::addColumn<double>("ringRpm");
    QTest::addColumn<bool>("seen");
    QTest::newRow("no ring") << 0.0 << 0.0 << false;
    QTest::newRow("ring at 740 Hz") << 740.0 << 2.0 << true;
    QTest::newRow("ring at 1430 Hz") << 1430.0 << 1.0 << true;
    QTest::newRow("ring at 180 Hz") << 180.0 << 5.0 << true;
    QTest::newRow("small ring, seen") << 740.0 << 0.01 << true;
    // A few float steps of a 200 rpm speed: the capture's rounding, however
    // clean the rest of the record.
    QTest::newRow("ring of the rounding's size") << 740.0 << 1e-4 << false;
}

void TestTuneAnalysis::ring()
{
    QFETCH(double, ringHz);
    QFETCH(double, ringRpm);
    QFETCH(bool, seen);
    // A speed step of a trial move (200 rpm, 20 ms ramp) followed with a
    // lag, and a ring on top of the speed after the ramp.
    tuning::TrialMove m;
    m.travelPulses = 15000;
    m.speedRpm = 200;
    m.accelMs = m.decelMs = 100;
    const tuning::MovePlan plan = tuning::planMove(m);
    std::vector<double> command, speed, torque, error;
    double v = 0;
    for (int i = 0; i < 2048; ++i) {
        const double t = i / kRate;
        const double c = std::min(200.0, 200 * t / 0.02);
        // A loop that follows at once (the rounding rows: nothing but the
        // ring in the error) or with a lag.
        v = ringRpm < 1e-3 ? c : v + (c - v) * 0.05;
        const double ring = t > 0.02 ? ringRpm * std::exp(-(t - 0.02) * 2) * std::sin(2 * kPi * ringHz * t) : 0;
        command.push_back(c);
        speed.push_back(v + ring);
        torque.push_back(t < 0.02 ? 30 : 2);
        error.push_back((c - v) * 5);
    }
    const ta::RunAnalysis a = ta::analyseRun(command, speed, torque, error, 1 / kRate, plan);
    QVERIFY(a.step.valid());
    if (!seen) {
        QVERIFY2(a.peakHz == 0 || a.peakDb < 12, qPrintable(QString::number(a.peakHz) + " " + QString::number(a.peakDb)));
        return;
    }
    QVERIFY2(std::fabs(a.peakHz - ringHz) <= 0.02 * ringHz, qPrintable(QString::number(a.peakHz)));
    QVERIFY(a.peakDb > 12);
}

void TestTuneAnalysis::verdict_data()
{
    QTest::addColumn<double>("overshoot");
    QTest::addColumn<double>("peakHz");
    QTest::addColumn<double>("peakDb");
    QTest::addColumn<double>("previousHz"); // 0: no run before
    QTest::addColumn<double>("previousDb");
    QTest::addColumn<bool>("notchLeft");
    QTest::addColumn<tune::Verdict>("verdict");
    using V = tune::Verdict;
    QTest::newRow("sound") << 2.0 << 0.0 << 0.0 << 0.0 << 0.0 << true << V::Sound;
    QTest::newRow("overshoot") << 12.0 << 0.0 << 0.0 << 0.0 << 0.0 << true << V::Overshoot;
    QTest::newRow("overshoot at the limit") << 10.0 << 0.0 << 0.0 << 0.0 << 0.0 << true << V::Sound;
    QTest::newRow("ringing, a notch left") << 0.0 << 740.0 << 30.0 << 0.0 << 0.0 << true << V::Resonance;
    QTest::newRow("ringing, no notch left") << 0.0 << 740.0 << 30.0 << 0.0 << 0.0 << false << V::Ringing;
    QTest::newRow("low peak growing") << 0.0 << 730.0 << 9.0 << 720.0 << 5.0 << true << V::Resonance;
    QTest::newRow("low peak growing, no notch") << 0.0 << 730.0 << 9.0 << 720.0 << 5.0 << false << V::Sound;
    QTest::newRow("low peak, elsewhere before") << 0.0 << 730.0 << 9.0 << 400.0 << 5.0 << true << V::Sound;
    QTest::newRow("low peak, not grown") << 0.0 << 730.0 << 9.0 << 730.0 << 8.0 << true << V::Sound;
    QTest::newRow("ringing beats overshoot") << 50.0 << 180.0 << 40.0 << 0.0 << 0.0 << false << V::Ringing;
}

void TestTuneAnalysis::verdict()
{
    QFETCH(double, overshoot);
    QFETCH(double, peakHz);
    QFETCH(double, peakDb);
    QFETCH(double, previousHz);
    QFETCH(double, previousDb);
    QFETCH(bool, notchLeft);
    ta::RunAnalysis run;
    run.step.initial = 0;
    run.step.final = 200;
    run.step.overshootPct = overshoot;
    run.peakHz = peakHz;
    run.peakDb = peakDb;
    ta::RunAnalysis before = run;
    before.peakHz = previousHz;
    before.peakDb = previousDb;
    QTEST(ta::judge(run, previousHz > 0 ? &before : nullptr, ta::Limits{10, 12}, notchLeft), "verdict");
    // No step figures at all: nothing to judge.
    ta::RunAnalysis empty;
    QCOMPARE(ta::judge(empty, nullptr, ta::Limits{10, 12}, notchLeft), tune::Verdict::NoFigures);
}

void TestTuneAnalysis::gains_data()
{
    QTest::addColumn<double>("speedHz");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("integral");
    QTest::addColumn<int>("position");
    QTest::newRow("150 Hz") << 150.0 << 150 << 80 << 150;
    QTest::newRow("rounded") << 194.6 << 195 << 62 << 195;
    QTest::newRow("speed gain capped") << 5000.0 << 3000 << 4 << 1000;
    QTest::newRow("integral capped") << 5.0 << 5 << 1000 << 5;
}

void TestTuneAnalysis::gains()
{
    QFETCH(double, speedHz);
    const std::map<std::uint16_t, tune::RegisterRange> ranges{{17, {1, 3000}}, {18, {1, 1000}}, {5, {1, 1000}}};
    const ta::Gains g = ta::gainsFor(speedHz, tune::GainRatios{12000, 1.0}, ranges);
    QTEST(g.speedHz, "speed");
    QTEST(g.integralTime, "integral");
    QTEST(g.positionGain, "position");
}

void TestTuneAnalysis::moves_data()
{
    QTest::addColumn<double>("travel"); // pulses, signed
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("accelMs");
    QTest::newRow("factory move") << 100000.0 << 1000.0 << 100.0;
    QTest::newRow("backwards") << -100000.0 << 1000.0 << 100.0;
    QTest::newRow("short travel") << 3000.0 << 1000.0 << 100.0;
    QTest::newRow("slow") << 50000.0 << 50.0 << 100.0;
    QTest::newRow("long ramps") << 200000.0 << 3000.0 << 1000.0;
    QTest::newRow("no ramp") << 100000.0 << 1000.0 << 0.0;
}

void TestTuneAnalysis::moves()
{
    QFETCH(double, travel);
    QFETCH(double, speed);
    QFETCH(double, accelMs);
    tuning::TrialMove bound;
    bound.travelPulses = travel;
    bound.speedRpm = speed;
    bound.accelMs = bound.decelMs = accelMs;
    const double reach = std::fabs(travel), sign = travel < 0 ? -1 : 1;
    // Twenty runs of each kind in turn, from the start of the user's move:
    // the motor never leaves the stretch of that move, no run moves farther
    // or faster than it.
    double position = 0;
    for (int i = 0; i < 20; ++i) {
        const tuning::TrialMove m = i % 2 ? tune::stepMove(bound, position) : tune::inertiaMove(bound, position);
        QVERIFY(std::fabs(m.travelPulses) <= reach);
        QVERIFY(std::fabs(m.speedRpm) <= std::fabs(speed));
        QVERIFY(std::fabs(m.speedRpm) >= 1);
        QCOMPARE(m.accelMs, accelMs);
        QVERIFY((m.travelPulses < 0) == (m.speedRpm < 0));
        position += sign * m.travelPulses;
        QVERIFY2(position >= 0 && position <= reach, qPrintable(QString::number(position)));
    }
}

QTEST_GUILESS_MAIN(TestTuneAnalysis)
#include "tst_trial_tune_analysis.moc"
