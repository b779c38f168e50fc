// The simulated servo's load on a flexible shaft and the filters of its torque
// path, stepped in-process at the control rate: the shaft's resonance rings
// where the two-mass formula puts it, a speed gain pushed high enough makes it
// ring in the loop, and the drive's notch at that frequency stops it, taking
// effect as soon as it is set. Over the pty, the notch registers a master
// writes are the ones the servo's filters take.
#include "sim/DriveSim.h"
#include "sim/ServoModel.h"

#include "common/DriveCommands.h"
#include "common/DriveRegisters.h"
#include "common/DriveSignals.h"
#include "dsp/Spectrum.h"

#include <modbus.h>

#include <QtTest>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <vector>

using drivesim::LoadSettings;
using drivesim::ServoGains;
using drivesim::ServoModel;

namespace {

constexpr double kControlHz = 1 / ServoModel::kTick;

// A move of `revolutions` at `rpm` with ramps of rampMs per 1000 rpm.
drivesim::MoveSettings move(double revolutions, double rpm, double rampMs)
{
    drivesim::MoveSettings m;
    m.travelPulses = revolutions * drivesim::MoveProfile::kPulsesPerRev;
    m.speedRpm = rpm;
    m.accelMs = m.decelMs = rampMs;
    return m;
}

// The motor's speed (rpm) at every control period for `ticks` periods, the
// gains changed to `later` at tick `switchAt` (never when negative).
std::vector<double> speeds(ServoModel &servo, int ticks, int switchAt = -1,
                           const ServoGains &later = {})
{
    std::vector<double> out;
    out.reserve(std::size_t(ticks));
    for (int k = 0; k < ticks; ++k) {
        if (k == switchAt)
            servo.setGains(later);
        servo.step();
        out.push_back(servo.signal(drivesignal::ActualSpeed));
    }
    return out;
}

// Differences of successive samples: the acceleration, free of the move's
// ramps, which would hide a ring's line under their own spectrum.
std::vector<double> differences(const std::vector<double> &v, std::size_t from, std::size_t to)
{
    std::vector<double> d;
    for (std::size_t i = from + 1; i < std::min(to, v.size()); ++i)
        d.push_back(v[i] - v[i - 1]);
    return d;
}

// The strongest peak above 50 Hz at least 10 dB over the floor; hz 0 if none.
dsp::Peak strongestAbove50Hz(const std::vector<double> &samples)
{
    const dsp::Spectrum s = dsp::magnitudeSpectrum(samples, kControlHz);
    for (const dsp::Peak &p : dsp::strongestPeaks(s, 8))
        if (p.hz > 50)
            return p;
    return {};
}

double peakToPeak(const std::vector<double> &v, std::size_t from, std::size_t to)
{
    const auto [lo, hi] = std::minmax_element(v.begin() + long(from), v.begin() + long(to));
    return *hi - *lo;
}

// Factory gains (those of the sample database's KTA_X) with the load's true
// inertia ratio set, as a tuned drive would have it.
ServoGains tunedGains(double ratio, double speedGainHz)
{
    ServoGains g;
    g.positionGain = 40;
    g.speedBandwidth = 2 * M_PI * speedGainHz;
    g.inertiaRatio = ratio;
    g.speedIntegralTime = 0.02;
    g.speedFilterTime = 0.0001;
    g.torqueFilterTime = 0.0001;
    g.positionFeedForward = 1;
    return g;
}


using Writes = QList<QPair<int, int>>; // register, value

// A drive on a shaft of ratio 4 resonating at 700 Hz, set up over the pty by a
// libmodbus master: the speed gain high (200 Hz, the ratio told), then
// `writes`; the speed of a trial move captured at 100 us. Empty on a failure.
std::vector<double> capturedSpeed(const Writes &writes)
{
    drivesim::DriveSim sim(1);
    drivesim::Timing timing;
    timing.captureSpeed = 0; // the capture is whole once the move starts
    sim.setTiming(timing);
    LoadSettings load;
    load.inertiaRatio = 4;
    load.resonanceHz = 700;
    sim.setLoad(load);
    if (!sim.start())
        return {};
    modbus_t *mb = modbus_new_rtu(sim.portPath().c_str(), 115200, 'N', 8, 1);
    std::vector<double> speed;
    if (mb && modbus_connect(mb) == 0) {
        modbus_set_slave(mb, 1);
        modbus_set_response_timeout(mb, 1, 0);
        using namespace drivereg;
        Writes all{{kRevolutions, 20}, {kPulses, 0}, {kSpeed, 1000}, {kAccelTime, 100},
                   {kDecelTime, 100}, {kSpeedGain, 200}, {kInertiaRatio, 400},
                   {kPositionFeedForward, 100}, {kSpeedFilter, 10}, {kTorqueFilter, 10}};
        all += writes;
        all += Writes{{kCaptureChannels, 1}, {captureSignalRegister(1), drivesignal::ActualSpeed},
                      {kCaptureInterval, 100}, {kCaptureArm, DRIVE_CAPTURE_ARM_WORD},
                      {kRun, DRIVE_RUN_WORD}};
        bool ok = true;
        for (const auto &[address, value] : all)
            ok = ok && modbus_write_register(mb, address, uint16_t(value)) == 1;
        const int points = drivereg::captureSamples(1);
        std::vector<uint16_t> regs(std::size_t(2 * points));
        for (int done = 0; ok && done < 2 * points; done += 125) {
            const int n = std::min(125, 2 * points - done);
            ok = modbus_read_registers(mb, kCaptureMemory + done, n, regs.data() + done) == n;
        }
        for (int i = 0; ok && i < points; ++i)
            speed.push_back(std::bit_cast<float>(uint32_t(regs[std::size_t(2 * i)]) |
                                                 uint32_t(regs[std::size_t(2 * i + 1)]) << 16));
        modbus_write_register(mb, kRun, DRIVE_STOP_WORD);
        modbus_close(mb);
    }
    if (mb)
        modbus_free(mb);
    return speed;
}

} // namespace

Q_DECLARE_METATYPE(Writes)

class TestTwoMass : public QObject {
    Q_OBJECT
private slots:
    void shaftResonatesWhereTheFormulaPutsIt_data();
    void shaftResonatesWhereTheFormulaPutsIt();
    void rigidLoadHasNoResonance();
    void highSpeedGainRingsAndTheNotchStopsIt_data();
    void highSpeedGainRingsAndTheNotchStopsIt();
    void notchTakesEffectWhenSet();
    void notchRegistersOverTheLine_data();
    void notchRegistersOverTheLine();
};

void TestTwoMass::shaftResonatesWhereTheFormulaPutsIt_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("hz");
    QTest::addColumn<double>("damping");
    QTest::newRow("equal inertias, 300 Hz") << 1.0 << 300.0 << 0.02;
    QTest::newRow("ratio 4, 700 Hz") << 4.0 << 700.0 << 0.02;
    QTest::newRow("ratio 4, 700 Hz, damped") << 4.0 << 700.0 << 0.05;
    QTest::newRow("ratio 10, 1200 Hz") << 10.0 << 1200.0 << 0.01;
    QTest::newRow("light load 0.3, 400 Hz") << 0.3 << 400.0 << 0.02;
}

// With the speed loop too weak to hold the motor, the steps of fed-forward
// torque at the start and end of a short ramp set the free motor and load
// swinging against each other; after the ramp the motor's acceleration rings
// down at the shaft's resonance, where the two-mass formula puts it.
void TestTwoMass::shaftResonatesWhereTheFormulaPutsIt()
{
    QFETCH(double, ratio);
    QFETCH(double, hz);
    QFETCH(double, damping);
    LoadSettings load;
    load.inertiaRatio = ratio;
    load.resonanceHz = hz;
    load.resonanceDamping = damping;
    const double jm = ServoModel::rotorInertia(), jl = ratio * jm;
    QVERIFY(std::fabs(load.stiffness(jm) - std::pow(2 * M_PI * hz, 2) * jm * jl / (jm + jl)) <
            1e-9 * load.stiffness(jm));

    ServoModel servo;
    servo.setLoad(load);
    ServoGains g = tunedGains(ratio, 1); // far below the resonance
    g.positionGain = 1;
    g.torqueFeedForward = 1;
    g.torqueFilterTime = 0;
    servo.setGains(g);
    QVERIFY(servo.startMove(move(2, 1000, 10)));
    const auto v = speeds(servo, 700);
    // From 5 ms after the ramp's end (at 10 ms).
    const dsp::Peak peak = strongestAbove50Hz(differences(v, 150, 663));
    std::printf("ratio %.1f, resonance %.0f Hz: line at %.1f Hz, %.1f dB over the floor\n", ratio,
                hz, peak.hz, peak.overFloorDb);
    QVERIFY2(std::fabs(peak.hz - hz) < 0.03 * hz, qPrintable(QString::number(peak.hz)));
}

// Today's load: rigid, three rotor inertias; nothing rings in the same run.
void TestTwoMass::rigidLoadHasNoResonance()
{
    ServoModel servo;
    QVERIFY(servo.load().rigid());
    QCOMPARE(servo.load().inertiaRatio, 3.0);
    ServoGains g = tunedGains(3, 1);
    g.positionGain = 1;
    g.torqueFeedForward = 1;
    g.torqueFilterTime = 0;
    servo.setGains(g);
    QVERIFY(servo.startMove(move(2, 1000, 10)));
    const auto v = speeds(servo, 700);
    const dsp::Peak peak = strongestAbove50Hz(differences(v, 150, 663));
    QVERIFY2(peak.hz == 0, qPrintable(QString("a line at %1 Hz").arg(peak.hz)));
}

void TestTwoMass::highSpeedGainRingsAndTheNotchStopsIt_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("hz");
    QTest::addColumn<double>("speedGainHz");
    QTest::newRow("ratio 4, 700 Hz, gain 150 Hz") << 4.0 << 700.0 << 150.0;
    QTest::newRow("ratio 4, 700 Hz, gain 200 Hz") << 4.0 << 700.0 << 200.0;
    QTest::newRow("ratio 1, 700 Hz, gain 400 Hz") << 1.0 << 700.0 << 400.0;
}

// The same move with the same high speed gain (the inertia ratio set
// right), on a rigid load, on the resonant one without a notch and with
// notch 1 on the resonance: the rigid load settles, the resonant one rings
// through the cruise (the torque at its limits), and the notch quiets it.
// Above the resonance the load no longer follows, so the loop meets the
// rotor alone and its gain there is (1 + ratio) times the set one; the
// loop's delays then make it ring a little above the resonance, not on it.
void TestTwoMass::highSpeedGainRingsAndTheNotchStopsIt()
{
    QFETCH(double, ratio);
    QFETCH(double, hz);
    QFETCH(double, speedGainHz);
    LoadSettings load;
    load.inertiaRatio = ratio;
    load.resonanceHz = hz;
    const ServoGains bare = tunedGains(ratio, speedGainHz);
    ServoGains notched = bare;
    notched.notch1Hz = hz;
    notched.notch1Depth = 0;

    double ringHz[3] = {}, swing[3] = {};
    for (int i = 0; i < 3; ++i) {
        ServoModel servo;
        LoadSettings rigid;
        rigid.inertiaRatio = ratio;
        servo.setLoad(i == 2 ? rigid : load);
        servo.setGains(i == 1 ? notched : bare);
        QVERIFY(servo.startMove(move(20, 1000, 100)));
        const auto v = speeds(servo, 6000);
        // The cruise from 0.2 s on, after the ramp and the position loop's catch-up.
        const auto cruise = differences(v, 2000, 6000);
        const dsp::Peak p = strongestAbove50Hz(cruise);
        ringHz[i] = p.hz;
        swing[i] = peakToPeak(v, 4000, 6000);
    }
    std::printf("resonance %.0f Hz, speed gain %.0f Hz: without notch a ring at %.1f Hz "
                "(%.2f rpm p-p), with notch 1 there %.3f rpm p-p, rigid load %.3f rpm p-p\n",
                hz, speedGainHz, ringHz[0], swing[0], swing[1], swing[2]);
    QVERIFY2(swing[0] > 100, qPrintable(QString::number(swing[0])));
    QVERIFY2(ringHz[0] > hz && ringHz[0] < 1.3 * hz, qPrintable(QString::number(ringHz[0])));
    QVERIFY2(swing[1] < 0.1, qPrintable(QString::number(swing[1])));
    QVERIFY2(swing[2] < 0.1, qPrintable(QString::number(swing[2])));
}

// Notch 1 set in the middle of a ringing cruise (as a write of its registers
// reaches the drive) quiets the loop from then on.
void TestTwoMass::notchTakesEffectWhenSet()
{
    LoadSettings load;
    load.inertiaRatio = 4;
    load.resonanceHz = 700;
    ServoModel servo;
    servo.setLoad(load);
    const ServoGains bare = tunedGains(4, 200);
    ServoGains notched = bare;
    notched.notch1Hz = 700;
    servo.setGains(bare);
    QVERIFY(servo.startMove(move(20, 1000, 100)));
    const auto v = speeds(servo, 8000, 4000, notched);
    const double before = peakToPeak(v, 3000, 4000), after = peakToPeak(v, 7000, 8000);
    std::printf("speed swing %.2f rpm before the notch, %.2f rpm after\n", before, after);
    QVERIFY2(before > 20, qPrintable(QString::number(before)));
    QVERIFY2(after < 0.1, qPrintable(QString::number(after)));
}

void TestTwoMass::notchRegistersOverTheLine_data()
{
    using namespace drivereg;
    QTest::addColumn<Writes>("writes");
    QTest::addColumn<bool>("rings");
    QTest::newRow("no notch") << Writes{} << true;
    QTest::newRow("notch 1 at 700 Hz") << Writes{{kNotch1Frequency, 700}, {kNotch1Depth, 0}} << false;
    QTest::newRow("notch 1 at 700 Hz, depth 100: passes all")
        << Writes{{kNotch1Frequency, 700}, {kNotch1Depth, 100}} << true;
    QTest::newRow("notch 2 at 700 Hz")
        << Writes{{kNotch2Frequency, 700}, {kNotch2Width, 2}, {kNotch2Depth, 0}} << false;
    QTest::newRow("notch 2 at 700 Hz, off at 5000 Hz again")
        << Writes{{kNotch2Frequency, 700}, {kNotch2Width, 2}, {kNotch2Frequency, 5000}} << true;
    QTest::newRow("notch 1 at 2000 Hz: beside the ring") << Writes{{kNotch1Frequency, 2000}} << true;
}

// The ring (the speed swinging by hundreds of rpm through the cruise) comes
// and goes with the notch registers a master writes.
void TestTwoMass::notchRegistersOverTheLine()
{
    QFETCH(Writes, writes);
    QFETCH(bool, rings);
    const auto speed = capturedSpeed(writes);
    QCOMPARE(int(speed.size()), drivereg::captureSamples(1));
    // The cruise, from 0.4 s to the start of the ramp down at 1.1 s.
    const double swing = peakToPeak(speed, 4000, 8000);
    std::printf("speed swing in the cruise %.3f rpm\n", swing);
    if (rings)
        QVERIFY2(swing > 100, qPrintable(QString::number(swing)));
    else
        QVERIFY2(swing < 1, qPrintable(QString::number(swing)));
}

QTEST_APPLESS_MAIN(TestTwoMass)
#include "tst_sim_twomass.moc"
