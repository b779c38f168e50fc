// The inertia fit of a trial move's capture: on synthetic captures of known
// inertia and friction with sample noise and lost blocks, on captures the
// simulated servo records of loads of known inertia (the motor's data read
// from the drive database, as the program knows them), and on captures that
// give no fit.
#include "trial/InertiaFit.h"

#include "sim/DriveSim.h"
#include "sim/ServoModel.h"
#include "common/DriveCommands.h"
#include "common/DriveRegisters.h"
#include "common/DriveSignals.h"

#include <modbus.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <bit>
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

// The same move on a simulated drive on the pty (a load of `ratio` rotor
// inertias, Coulomb friction `friction` N m), captured by a libmodbus master:
// 瞬时转速 and 当前转矩 at 100 us, as the drive sends them (32-bit floats).
Capture overTheLine(double ratio, double friction)
{
    drivesim::DriveSim sim(1);
    drivesim::Timing timing;
    timing.captureSpeed = 0; // the capture is whole once the move starts
    sim.setTiming(timing);
    drivesim::LoadSettings load;
    load.inertiaRatio = ratio;
    load.coulombFriction = friction;
    sim.setLoad(load);
    Capture c;
    if (!sim.start())
        return c;
    modbus_t *mb = modbus_new_rtu(sim.portPath().c_str(), 115200, 'N', 8, 1);
    if (mb && modbus_connect(mb) == 0) {
        modbus_set_slave(mb, 1);
        modbus_set_response_timeout(mb, 1, 0);
        using namespace drivereg;
        const int writes[][2] = {{kRevolutions, 3}, {kPulses, 0}, {kSpeed, 1000}, {kAccelTime, 100},
                                 {kDecelTime, 100}, {kCaptureChannels, 2},
                                 {captureSignalRegister(1), drivesignal::ActualSpeed},
                                 {captureSignalRegister(2), drivesignal::ActualTorque},
                                 {kCaptureInterval, 100}, {kCaptureArm, DRIVE_CAPTURE_ARM_WORD},
                                 {kRun, DRIVE_RUN_WORD}};
        bool ok = true;
        for (const auto &w : writes)
            ok = ok && modbus_write_register(mb, w[0], uint16_t(w[1])) == 1;
        const int points = captureSamples(2);
        std::vector<uint16_t> regs(std::size_t(4 * points));
        for (int done = 0; ok && done < 4 * points; done += 125) {
            const int n = std::min(125, 4 * points - done);
            ok = modbus_read_registers(mb, kCaptureMemory + done, n, regs.data() + done) == n;
        }
        auto sample = [&](int channel, int i) {
            const std::size_t at = std::size_t(2 * (points * channel + i));
            return double(std::bit_cast<float>(uint32_t(regs[at]) | uint32_t(regs[at + 1]) << 16));
        };
        for (int i = 0; ok && i < points; ++i) {
            c.speedRpm.push_back(sample(0, i));
            c.torquePct.push_back(sample(1, i));
        }
        modbus_write_register(mb, kRun, DRIVE_STOP_WORD);
        modbus_close(mb);
    }
    if (mb)
        modbus_free(mb);
    return c;
}

// The MotorData row of a motor code in the drive database LumoDB.db; zeros
// when it has none.
MotorConstants motorFromDatabase(int code)
{
    MotorConstants m;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("motors"));
        db.setDatabaseName(QStringLiteral(LUMODB_DB));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery q(db);
        if (db.open() && q.exec(QStringLiteral("SELECT RatedTorque, RotorInertia FROM MotorData WHERE Code = %1")
                                    .arg(code)) && q.next()) {
            m.ratedTorque = q.value(0).toDouble();
            m.rotorInertia = q.value(1).toDouble() * 1e-4; // kg cm^2
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("motors"));
    return m;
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
    void capturedOverTheLine_data();
    void capturedOverTheLine();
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
    const MotorConstants motor = motorFromDatabase(drivesim::ServoModel::kMotorCode);
    QVERIFY(motor.ratedTorque > 0 && motor.rotorInertia > 0);
    const Capture c = simulated(ratio, resonanceHz);
    const auto r = fitInertia(c.speedRpm, c.torquePct, kStep, motor);
    QVERIFY2(r.ok, qPrintable(r.error));
    std::printf("true ratio %.1f: identified %.3f (Tc %.3f N m, B %.3g, residual %.2f %%)\n", ratio,
                r.figures.loadRatio, r.figures.coulomb, r.figures.viscous, r.figures.residualPct);
    QVERIFY2(near(r.figures.loadRatio, ratio, 0.1), qPrintable(QString::number(r.figures.loadRatio)));
}

void TestInertiaFit::capturedOverTheLine_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("friction");
    QTest::newRow("ratio 1") << 1.0 << 0.1;
    QTest::newRow("ratio 4, more friction") << 4.0 << 0.3;
    QTest::newRow("ratio 10") << 10.0 << 0.1;
}

// A trial move's capture read over the line as the program reads it gives
// the ratio within 10 %, and the friction the simulator was set to.
void TestInertiaFit::capturedOverTheLine()
{
    QFETCH(double, ratio);
    QFETCH(double, friction);
    const MotorConstants motor = motorFromDatabase(drivesim::ServoModel::kMotorCode);
    QVERIFY(motor.ratedTorque > 0 && motor.rotorInertia > 0);
    const Capture c = overTheLine(ratio, friction);
    QCOMPARE(int(c.speedRpm.size()), drivereg::captureSamples(2));
    const auto r = fitInertia(c.speedRpm, c.torquePct, kStep, motor);
    QVERIFY2(r.ok, qPrintable(r.error));
    std::printf("over the line, true ratio %.1f: identified %.3f (Tc %.3f N m, residual %.2f %%)\n",
                ratio, r.figures.loadRatio, r.figures.coulomb, r.figures.residualPct);
    QVERIFY2(near(r.figures.loadRatio, ratio, 0.1), qPrintable(QString::number(r.figures.loadRatio)));
    QVERIFY2(near(r.figures.coulomb, friction, 0.1), qPrintable(QString::number(r.figures.coulomb)));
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
