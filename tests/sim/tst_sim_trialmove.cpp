// The trial move as the simulated drive runs it and as the program plans it
// are one: the command position the drive records during the move (read over
// the pty like any capture) ramps up, holds and ramps down when the program's
// plan of the same registers says, at speeds other than the 1000 rpm the ramp
// times are given for too.
#include "common/DriveCommands.h"
#include "common/DriveRegisters.h"
#include "common/DriveSignals.h"
#include "common/TrialMove.h"
#include "sim/DriveSim.h"

#include <modbus.h>

#include <QtTest>

#include <cmath>
#include <memory>
#include <optional>

using drivesim::DriveSim;

namespace {

constexpr int kIntervalUs = 200;
constexpr int kSamples = drivereg::captureSamples(1);
constexpr double kInterval = kIntervalUs * 1e-6;

// When a recorded command position ramps up, holds and ramps down, found from
// its speed (differences over a few samples): each ramp is a straight line in
// the speed, fitted to the samples between a fifth and four fifths of the
// peak; it starts at 0 and ends at the plateau, or, where the move never
// reaches one, where the two lines meet.
struct Measured {
    double accelEnd = 0, decelStart = 0, end = 0;
};

struct Line {
    double a = 0, b = 0; // speed = a + b t
    double at(double v) const { return (v - a) / b; }
};

std::optional<Measured> measure(const std::vector<double> &position)
{
    constexpr int w = 10; // samples per speed value
    std::vector<double> speed; // at the middle of samples i..i+w
    for (std::size_t i = 0; i + w < position.size(); ++i)
        speed.push_back(std::fabs(position[i + w] - position[i]) / (w * kInterval));
    const std::size_t top = std::size_t(std::max_element(speed.begin(), speed.end()) - speed.begin());
    const double peak = speed[top];
    if (!(peak > 0))
        return std::nullopt;
    auto fit = [&](std::size_t from, std::size_t to) -> std::optional<Line> {
        double n = 0, st = 0, sv = 0, stt = 0, stv = 0;
        for (std::size_t i = from; i < to; ++i) {
            if (speed[i] < 0.2 * peak || speed[i] > 0.8 * peak)
                continue;
            const double t = (double(i) + w / 2.0) * kInterval;
            n += 1, st += t, sv += speed[i], stt += t * t, stv += t * speed[i];
        }
        if (n < 10)
            return std::nullopt;
        Line l;
        l.b = (n * stv - st * sv) / (n * stt - st * st);
        l.a = (sv - l.b * st) / n;
        return l;
    };
    const auto up = fit(0, top), down = fit(top, speed.size());
    if (!up || !down)
        return std::nullopt;
    const double meet = (down->a - up->a) / (up->b - down->b);
    const double meetSpeed = up->a + up->b * meet;
    const double level = meetSpeed > 1.02 * peak ? peak : meetSpeed; // a plateau, or a triangle
    const double start = up->at(0); // the capture starts with the move
    Measured m;
    m.accelEnd = up->at(level) - start;
    m.decelStart = down->at(level) - start;
    m.end = down->at(0) - start;
    return m;
}

} // namespace

class TestTrialMoveModel : public QObject {
    Q_OBJECT

    std::unique_ptr<DriveSim> m_sim;
    modbus_t *m_mb = nullptr;

    bool write(int address, int value)
    {
        return modbus_write_register(m_mb, address, uint16_t(int16_t(value))) == 1;
    }

    // The recorded channel, as the drive keeps it: int32 samples, low half first.
    std::vector<double> readCapture()
    {
        std::vector<uint16_t> regs(2 * kSamples);
        for (int at = 0; at < 2 * kSamples; at += 120) {
            const int n = std::min(120, 2 * kSamples - at);
            if (modbus_read_registers(m_mb, drivereg::kCaptureMemory + at, n, regs.data() + at) != n)
                return {};
        }
        std::vector<double> samples;
        for (int i = 0; i < kSamples; ++i)
            samples.push_back(double(int32_t(uint32_t(regs[2 * i]) | uint32_t(regs[2 * i + 1]) << 16)));
        return samples;
    }

private slots:
    void init()
    {
        m_sim = std::make_unique<DriveSim>(1);
        drivesim::Timing atOnce;
        atOnce.captureSpeed = 0; // the capture is recorded whole when the move starts
        m_sim->setTiming(atOnce);
        std::string error;
        QVERIFY2(m_sim->start(&error), error.c_str());
        m_mb = modbus_new_rtu(m_sim->portPath().c_str(), 115200, 'N', 8, 1);
        QVERIFY(m_mb);
        QCOMPARE(modbus_connect(m_mb), 0);
        modbus_set_slave(m_mb, 1);
        modbus_set_response_timeout(m_mb, 0, 500000);
    }

    void cleanup()
    {
        if (m_mb) {
            modbus_close(m_mb);
            modbus_free(m_mb);
            m_mb = nullptr;
        }
        m_sim.reset();
    }

    void agreement_data()
    {
        QTest::addColumn<int>("revolutions");
        QTest::addColumn<int>("rpm");
        QTest::addColumn<int>("accelMs"); // from standstill to 1000 rpm
        QTest::addColumn<int>("decelMs"); // from 1000 rpm to standstill
        // Seconds from the start, as the ramp times mean them: 500 rpm is
        // reached in half the acceleration time, 3000 rpm in three times it.
        QTest::addColumn<double>("accelEnd");
        QTest::addColumn<double>("decelStart");
        QTest::addColumn<double>("end");
        // 83333 pulses/s; the ramps (0.1 s, 0.05 s) take 6250 of the 100000 pulses.
        QTest::newRow("500 rpm") << 10 << 500 << 200 << 100 << 0.1 << 1.225 << 1.275;
        QTest::newRow("500 rpm backwards") << -10 << -500 << 200 << 100 << 0.1 << 1.225 << 1.275;
        QTest::newRow("1000 rpm") << 10 << 1000 << 200 << 100 << 0.2 << 0.65 << 0.75;
        // 500000 pulses/s; the ramps (0.6 s, 0.3 s) take 225000 of 300000 pulses.
        QTest::newRow("3000 rpm") << 30 << 3000 << 200 << 100 << 0.6 << 0.75 << 1.05;
        // 100000 pulses are too few for the ramps: both shrink by sqrt(100000 / 225000).
        QTest::newRow("3000 rpm, a triangle") << 10 << 3000 << 200 << 100 << 0.4 << 0.4 << 0.6;
    }

    // The program's plan of the move, the drive's recorded command and the
    // times the drive's parameters mean agree.
    void agreement()
    {
        QFETCH(int, revolutions);
        QFETCH(int, rpm);
        QFETCH(int, accelMs);
        QFETCH(int, decelMs);
        QFETCH(double, accelEnd);
        QFETCH(double, decelStart);
        QFETCH(double, end);

        const tuning::MovePlan plan = tuning::planMove(
            {revolutions * tuning::kPulsesPerRev, double(rpm), double(accelMs), double(decelMs)});
        QVERIFY(plan.moves);
        QCOMPARE(plan.plateau, decelStart > accelEnd);
        QVERIFY2(std::fabs(plan.accelEnd - accelEnd) < 1e-9, qPrintable(QString::number(plan.accelEnd)));
        QVERIFY2(std::fabs(plan.decelStart - decelStart) < 1e-9, qPrintable(QString::number(plan.decelStart)));
        QVERIFY2(std::fabs(plan.end - end) < 1e-9, qPrintable(QString::number(plan.end)));

        QVERIFY(write(drivereg::kRevolutions, revolutions));
        QVERIFY(write(drivereg::kPulses, 0));
        QVERIFY(write(drivereg::kSpeed, rpm));
        QVERIFY(write(drivereg::kAccelTime, accelMs));
        QVERIFY(write(drivereg::kDecelTime, decelMs));
        QVERIFY(write(drivereg::kCaptureChannels, 1));
        QVERIFY(write(drivereg::captureSignalRegister(1), drivesignal::PositionCommand));
        QVERIFY(write(drivereg::kCaptureInterval, kIntervalUs));
        QVERIFY(write(drivereg::kCaptureArm, DRIVE_CAPTURE_ARM_WORD));
        QVERIFY(write(DRIVE_RUN_REGISTER, DRIVE_RUN_WORD));
        QTRY_COMPARE_WITH_TIMEOUT(int(m_sim->registerValue(drivereg::kCaptureCount)), kSamples, 10000);
        const std::vector<double> position = readCapture();
        QCOMPARE(int(position.size()), kSamples);
        QVERIFY(write(DRIVE_RUN_REGISTER, DRIVE_STOP_WORD));

        const auto m = measure(position);
        QVERIFY(m);
        // Five samples; the two models this holds together differ by 50 ms
        // and more at 500 and 3000 rpm.
        const double tolerance = 1e-3;
        const QString got = QStringLiteral("recorded: %1, %2, %3 s")
                                .arg(m->accelEnd)
                                .arg(m->decelStart)
                                .arg(m->end);
        QVERIFY2(std::fabs(m->accelEnd - plan.accelEnd) < tolerance, qPrintable(got));
        QVERIFY2(std::fabs(m->decelStart - plan.decelStart) < tolerance, qPrintable(got));
        QVERIFY2(std::fabs(m->end - plan.end) < tolerance, qPrintable(got));
    }
};

QTEST_GUILESS_MAIN(TestTrialMoveModel)
#include "tst_sim_trialmove.moc"
