// The inertia fit of a trial move's capture: on synthetic captures of known
// inertia and friction with sample noise and lost blocks, on captures the
// simulated servo records of loads of known inertia, and on captures that
// give no fit.
#include "trial/InertiaFit.h"

#include "sim/ServoModel.h"
#include "common/DriveSignals.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using tuning::fitInertia;
using tuning::MotorConstants;

namespace {

constexpr double kStep = 100e-6;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kRpmToRadPerS = 2 * M_PI / 60;
const MotorConstants kMotor{1.27, 0.3e-4};

struct Capture {
    std::vector<double> speedRpm, torquePct;
};

// A trapezoid of the speed (up in rampS to topRpm, held, down again, then
// the same backwards when `reverse`), the torque that J, B and Tc ask for it,
// and noise of the given rms on both (rpm, % of rated).
Capture synthetic(double j, double b, double tc, double noiseRpm, double noisePct, bool reverse,
                  int samples = 4096)
{
    const double topRpm = 1000, rampS = 0.08, holdS = 0.03;
    const double legS = 2 * rampS + holdS;
    std::mt19937 rng(7);
    std::normal_distribution<double> gauss(0, 1);
    Capture c;
    for (int i = 0; i < samples; ++i) {
        const double t = i * kStep;
        const double leg = std::fmod(t, legS);
        const double sign = reverse && std::fmod(t, 2 * legS) >= legS ? -1 : 1;
        double rpm = 0, accel = 0; // accel in rpm/s
        if (leg < rampS) {
            rpm = topRpm * leg / rampS;
            accel = topRpm / rampS;
        } else if (leg < rampS + holdS) {
            rpm = topRpm;
        } else {
            rpm = topRpm * (legS - leg) / rampS;
            accel = -topRpm / rampS;
        }
        rpm *= sign;
        accel *= sign;
        const double w = rpm * kRpmToRadPerS;
        const double torque = j * accel * kRpmToRadPerS + b * w + (w > 0 ? tc : w < 0 ? -tc : 0);
        c.speedRpm.push_back(rpm + noiseRpm * gauss(rng));
        c.torquePct.push_back(100 * torque / kMotor.ratedTorque + noisePct * gauss(rng));
    }
    return c;
}

// The simulated servo's capture of a trial move at 1000 rpm with ramps of
// 100 ms, a load of `ratio` rotor inertias (on a shaft resonating at
// resonanceHz, 0: rigid), the drive told of none (factory gains).
Capture simulated(double ratio, double resonanceHz)
{
    drivesim::ServoModel servo;
    drivesim::LoadSettings load;
    load.inertiaRatio = ratio;
    load.resonanceHz = resonanceHz;
    servo.setLoad(load);
    drivesim::ServoGains g; // the factory's: 150 Hz ... as the drive starts
    g.speedBandwidth = 2 * M_PI * 150;
    g.speedFilterTime = 0.001;
    servo.setGains(g);
    drivesim::MoveSettings move;
    move.travelPulses = 3 * 10000;
    move.speedRpm = 1000;
    move.accelMs = move.decelMs = 100;
    servo.startMove(move);
    Capture c;
    for (int i = 0; i < 4096; ++i) {
        servo.step();
        c.speedRpm.push_back(servo.signal(drivesignal::ActualSpeed));
        c.torquePct.push_back(servo.signal(drivesignal::ActualTorque));
    }
    return c;
}

bool near(double value, double truth, double share)
{
    return std::fabs(value - truth) <= share * std::fabs(truth);
}

} // namespace

class TestInertiaFit : public QObject {
    Q_OBJECT
private slots:
    void knownLoads_data();
    void knownLoads();
    void simulatedLoads_data();
    void simulatedLoads();
    void noFit_data();
    void noFit();
};

void TestInertiaFit::knownLoads_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("viscous");
    QTest::addColumn<double>("coulomb");
    QTest::addColumn<double>("noiseRpm");
    QTest::addColumn<double>("noisePct");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<int>("gapEvery"); // a lost block of 64 samples every this many; 0: none
    QTest::newRow("clean, ratio 3") << 3.0 << 2e-4 << 0.1 << 0.0 << 0.0 << false << 0;
    QTest::newRow("noisy, ratio 3") << 3.0 << 2e-4 << 0.1 << 0.5 << 2.0 << false << 0;
    QTest::newRow("noisy, bare motor") << 0.0 << 1e-4 << 0.05 << 0.5 << 2.0 << false << 0;
    QTest::newRow("noisy, ratio 10, both ways") << 10.0 << 5e-4 << 0.2 << 0.5 << 2.0 << true << 0;
    QTest::newRow("noisy, lost blocks") << 4.0 << 2e-4 << 0.1 << 0.5 << 2.0 << true << 700;
}

// J, B and Tc come back within a few percent; a lost block (NaN) is left
// out, so it cannot pull the fit as zeros would.
void TestInertiaFit::knownLoads()
{
    QFETCH(double, ratio);
    QFETCH(double, viscous);
    QFETCH(double, coulomb);
    QFETCH(double, noiseRpm);
    QFETCH(double, noisePct);
    QFETCH(bool, reverse);
    QFETCH(int, gapEvery);
    const double j = kMotor.rotorInertia * (1 + ratio);
    Capture c = synthetic(j, viscous, coulomb, noiseRpm, noisePct, reverse);
    if (gapEvery > 0)
        for (std::size_t i = 300; i < c.speedRpm.size(); i += std::size_t(gapEvery))
            for (std::size_t k = i; k < std::min(i + 64, c.speedRpm.size()); ++k)
                c.speedRpm[k] = c.torquePct[k] = kNaN;
    const auto r = fitInertia(c.speedRpm, c.torquePct, kStep, kMotor);
    QVERIFY2(r.ok, qPrintable(r.error));
    const auto &f = r.figures;
    std::printf("J %.4g (true %.4g), B %.3g (%.3g), Tc %.4g (%.4g), ratio %.3f, residual %.2f %%\n",
                f.inertia, j, f.viscous, viscous, f.coulomb, coulomb, f.loadRatio, f.residualPct);
    QVERIFY2(near(f.inertia, j, 0.02), qPrintable(QString::number(f.inertia)));
    // Over ramps in one direction the Coulomb and the viscous part move
    // together, and sample noise trades one for the other; the friction at
    // top speed, which the fit must give, comes back close.
    const double top = 1000 * kRpmToRadPerS;
    QVERIFY2(near(f.coulomb + f.viscous * top, coulomb + viscous * top, 0.03),
             qPrintable(QString::number(f.coulomb + f.viscous * top)));
    QVERIFY2(near(f.coulomb, coulomb, 0.1), qPrintable(QString::number(f.coulomb)));
    QVERIFY2(near(f.viscous, viscous, noisePct == 0 ? 0.05 : 0.3), qPrintable(QString::number(f.viscous)));
    QVERIFY2(std::fabs(f.loadRatio - ratio) <= 0.02 * (1 + ratio), qPrintable(QString::number(f.loadRatio)));
    if (noisePct == 0)
        QVERIFY2(f.residualPct < 1, qPrintable(QString::number(f.residualPct)));
    else
        QVERIFY2(f.residualPct > 0.1, qPrintable(QString::number(f.residualPct)));
}

void TestInertiaFit::simulatedLoads_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("resonanceHz");
    QTest::newRow("ratio 1") << 1.0 << 0.0;
    QTest::newRow("ratio 4") << 4.0 << 0.0;
    QTest::newRow("ratio 10") << 10.0 << 0.0;
    QTest::newRow("ratio 4 on a shaft of 700 Hz") << 4.0 << 700.0;
}

// The simulated servo's own capture of a trial move: the load ratio found is
// within 10 % of the load it really drives.
void TestInertiaFit::simulatedLoads()
{
    QFETCH(double, ratio);
    QFETCH(double, resonanceHz);
    const Capture c = simulated(ratio, resonanceHz);
    const auto r = fitInertia(c.speedRpm, c.torquePct, kStep, kMotor);
    QVERIFY2(r.ok, qPrintable(r.error));
    std::printf("true ratio %.1f: identified %.3f (Tc %.3f N m, B %.3g, residual %.2f %%)\n", ratio,
                r.figures.loadRatio, r.figures.coulomb, r.figures.viscous, r.figures.residualPct);
    QVERIFY2(near(r.figures.loadRatio, ratio, 0.1), qPrintable(QString::number(r.figures.loadRatio)));
}

void TestInertiaFit::noFit_data()
{
    QTest::addColumn<std::vector<double>>("speed");
    QTest::addColumn<std::vector<double>>("torque");
    QTest::addColumn<double>("step");
    QTest::addColumn<QString>("reason");
    const Capture c = synthetic(1.2e-4, 2e-4, 0.1, 0, 0, false);
    const std::vector<double> still(4096, 0.0), holding(4096, 5.0);
    std::vector<double> lost = c.speedRpm;
    for (std::size_t i = 0; i < lost.size(); ++i)
        if (i % 20 == 0)
            lost[i] = kNaN; // a lost sample in every span
    std::vector<double> cruise(4096, 1000.0);
    QTest::newRow("standing still") << still << holding << kStep << "no ramp";
    QTest::newRow("cruise only") << cruise << holding << kStep << "no ramp";
    QTest::newRow("too few samples") << std::vector<double>(c.speedRpm.begin(), c.speedRpm.begin() + 50)
                                     << std::vector<double>(c.torquePct.begin(), c.torquePct.begin() + 50)
                                     << kStep << "too few";
    QTest::newRow("lost samples everywhere") << lost << c.torquePct << kStep << "no ramp";
    QTest::newRow("channels of unequal length")
        << c.speedRpm << std::vector<double>(c.torquePct.begin(), c.torquePct.end() - 1) << kStep
        << "different numbers";
    QTest::newRow("no interval") << c.speedRpm << c.torquePct << 0.0 << "interval";
}

// Nothing to fit gives a reason, never figures.
void TestInertiaFit::noFit()
{
    QFETCH(std::vector<double>, speed);
    QFETCH(std::vector<double>, torque);
    QFETCH(double, step);
    QFETCH(QString, reason);
    const auto r = fitInertia(speed, torque, step, kMotor);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(reason), qPrintable(r.error));
    QVERIFY(!fitInertia(speed, torque, step, MotorConstants{}).ok);
}

QTEST_APPLESS_MAIN(TestInertiaFit)
#include "tst_trial_inertiafit.moc"
