// The simulated servo as a Modbus master sees it, through plain libmodbus on
// the pty: the trial move and its capture, the loop gains' effect on the
// response, the monitor block, the following-error trip.
#include "ServoChecks.h"

#include "sim/DriveSim.h"
#include "sim/Capture.h"
#include "common/DriveCommands.h"

#include <modbus.h>

#include <QtTest>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using drivesim::DriveSim;

namespace {

constexpr int kMemory = 10000;

// One simulated drive with a libmodbus master on its pty.
class Drive {
public:
    explicit Drive(double captureSpeed = 0)
    {
        drivesim::Timing timing;
        timing.captureSpeed = captureSpeed;
        m_sim.setTiming(timing);
        std::string error;
        m_ok = m_sim.start(&error);
        if (!m_ok)
            qWarning("%s", error.c_str());
        m_mb = modbus_new_rtu(m_sim.portPath().c_str(), 115200, 'N', 8, 1);
        m_ok = m_ok && m_mb && modbus_connect(m_mb) == 0;
        if (m_mb) {
            modbus_set_slave(m_mb, 1);
            modbus_set_response_timeout(m_mb, 1, 0);
        }
    }
    ~Drive()
    {
        if (m_mb) {
            modbus_close(m_mb);
            modbus_free(m_mb);
        }
    }
    bool ok() const { return m_ok; }
    DriveSim &sim() { return m_sim; }

    bool write(int address, int value)
    {
        return modbus_write_register(m_mb, address, uint16_t(value)) == 1;
    }
    int read(int address) // signed 16 bits; INT_MIN on failure
    {
        uint16_t v = 0;
        return modbus_read_registers(m_mb, address, 1, &v) == 1 ? int(int16_t(v)) : INT_MIN;
    }
    // Registers [address, address + count) in as few reads as Modbus allows.
    std::vector<uint16_t> block(int address, int count)
    {
        std::vector<uint16_t> out(static_cast<size_t>(count));
        for (int done = 0; done < count;) {
            const int n = std::min(125, count - done);
            if (modbus_read_registers(m_mb, address + done, n, out.data() + done) != n)
                return {};
            done += n;
        }
        return out;
    }
    // Sets up the capture (signal numbers of CH1..CH4, interval in us), arms
    // it and runs the trial move, as the trial run window does.
    bool start(const QList<int> &chosen, int interval)
    {
        int channels = 0;
        for (int k = 0; k < 4; ++k) {
            if (!write(9802 + k, chosen.value(k)))
                return false;
            channels += chosen.value(k) != 0;
        }
        return write(9801, channels) && write(9806, interval) &&
               write(9807, DRIVE_CAPTURE_ARM_WORD) && write(53, 2);
    }
    // The recorded channels, as 32-bit words (low register first).
    std::vector<std::vector<uint32_t>> channels(int count, int points)
    {
        const std::vector<uint16_t> regs = block(kMemory, 2 * points * count);
        std::vector<std::vector<uint32_t>> out(static_cast<size_t>(count));
        if (regs.empty())
            return out;
        for (int c = 0; c < count; ++c)
            for (int i = 0; i < points; ++i) {
                const size_t at = size_t(2 * (points * c + i));
                out[size_t(c)].push_back(uint32_t(regs[at]) | uint32_t(regs[at + 1]) << 16);
            }
        return out;
    }

private:
    DriveSim m_sim{1};
    modbus_t *m_mb = nullptr;
    bool m_ok = false;
};

float asFloat(uint32_t w) { return std::bit_cast<float>(w); }
int32_t asInt(uint32_t w) { return int32_t(w); }

using Settings = QList<QPair<int, int>>; // register, value

// The recorded signals of a move of 10 revolutions at 1000 rpm, with 100 ms
// ramps unless the settings (written first, in order) say otherwise.
std::vector<std::vector<uint32_t>> recordMove(const Settings &settings, const QList<int> &chosen,
                                              int interval)
{
    Drive drive;
    const int points = drivesim::Capture::pointsFor(int(chosen.size()));
    if (!drive.ok() || !drive.write(97, 10) || !drive.write(98, 0) || !drive.write(99, 1000) ||
        !drive.write(29, 100) || !drive.write(30, 100))
        return {};
    for (const auto &[address, value] : settings)
        if (!drive.write(address, value))
            return {};
    if (!drive.start(chosen, interval) || drive.read(9808) != points)
        return {};
    return drive.channels(int(chosen.size()), points);
}

int peakAbs(const std::vector<uint32_t> &samples)
{
    int peak = 0;
    for (uint32_t w : samples)
        peak = std::max(peak, std::abs(asInt(w)));
    return peak;
}

// Swings of the speed across the set speed, each beyond a 5 rpm band: a
// ringing loop swings again and again, a well-damped one at most once.
int swings(const std::vector<uint32_t> &speed, double set, size_t from, size_t to)
{
    int count = 0, side = 0;
    for (size_t i = from; i < std::min(to, speed.size()); ++i) {
        const double v = asFloat(speed[i]);
        const int s = v > set + 5 ? 1 : v < set - 5 ? -1 : side;
        count += side != 0 && s != side;
        side = s;
    }
    return count;
}

// The monitor block 140..155 as the wave monitor decodes it.
struct Monitor {
    int speed = 0, speedCommand = 0, torqueCommand = 0, torque = 0;
    int32_t position = 0, command = 0, error = 0, absolute = 0;
    int currentA = 0, currentB = 0, currentC = 0; // 0.1 A
};

bool readMonitor(Drive &drive, Monitor &m)
{
    const std::vector<uint16_t> r = drive.block(140, 16);
    if (r.size() != 16)
        return false;
    auto s16 = [&](int reg) { return int(int16_t(r[size_t(reg - 140)])); };
    auto s32 = [&](int reg) {
        return int32_t(uint32_t(r[size_t(reg - 140)]) | uint32_t(r[size_t(reg - 139)]) << 16);
    };
    m.speed = s16(140);
    m.position = s32(141);
    m.command = s32(143);
    m.error = s32(145);
    m.speedCommand = s16(147);
    m.currentA = s16(148);
    m.currentB = s16(149);
    m.currentC = s16(150);
    m.torqueCommand = s16(151);
    m.torque = s16(152);
    m.absolute = s32(154);
    return true;
}

} // namespace

class TestServo : public QObject {
    Q_OBJECT

private slots:
    void captureLayout_data()
    {
        QTest::addColumn<QList<int>>("chosen"); // signal numbers of CH1..CH4
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("interval"); // us; every row spans the move and its end
        QTest::newRow("1 channel: motor position") << QList<int>{1, 0, 0, 0} << 8192 << 200;
        QTest::newRow("2 channels: position command, speed command")
            << QList<int>{2, 0, 4, 0} << 4096 << 400;
        QTest::newRow("3 channels: CH1 off, positions and speed")
            << QList<int>{0, 1, 10, 11} << 2048 << 800;
        QTest::newRow("4 channels: positions, error, current")
            << QList<int>{1, 2, 3, 5} << 2048 << 800;
        // 81 s, most of it at rest after the move.
        QTest::newRow("longest interval: positions and speed")
            << QList<int>{1, 2, 3, 11} << 2048 << 9900;
    }

    // The recorded channels lie one after the other from register 10000, N
    // samples each, two registers a sample with the low half first; positions
    // are int32 and the other signals float bits. Signals recorded together
    // are of one instant: the error is command minus position at every
    // sample, the absolute position keeps its offset to the motor position.
    void captureLayout()
    {
        QFETCH(QList<int>, chosen);
        QFETCH(int, points);
        QFETCH(int, interval);
        Drive drive;
        QVERIFY(drive.ok());
        QVERIFY(drive.start(chosen, interval));
        QCOMPARE(drive.read(9808), points);
        QList<int> recorded;
        for (int s : chosen)
            if (s != 0)
                recorded << s;
        const auto data = drive.channels(int(recorded.size()), points);
        auto channel = [&](int signal) -> const std::vector<uint32_t> * {
            const qsizetype at = recorded.indexOf(signal);
            return at < 0 ? nullptr : &data[size_t(at)];
        };
        const int travel = 10 * 10000; // the factory move: 10 revolutions
        for (int c = 0; c < recorded.size(); ++c) {
            const std::vector<uint32_t> &ch = data[size_t(c)];
            QCOMPARE(int(ch.size()), points);
            switch (recorded[c]) {
            case 1: // positions from standstill to the end of the travel
            case 2:
                QCOMPARE(asInt(ch.front()), 0);
                QVERIFY(std::abs(asInt(ch.back()) - travel) <= 20);
                for (uint32_t w : ch) // the integral action overshoots a little
                    QVERIFY2(asInt(w) >= -20 && asInt(w) <= travel + travel / 100,
                             qPrintable(QString::number(asInt(w))));
                break;
            case 4:  // speeds in rpm up to about the set 1000
            case 11: {
                float top = 0;
                for (uint32_t w : ch) {
                    QVERIFY(std::isfinite(asFloat(w)));
                    top = std::max(top, asFloat(w));
                }
                QVERIFY2(top > 950 && top < 1200, qPrintable(QString::number(top)));
                QVERIFY(std::fabs(asFloat(ch.front())) < 1);
                break;
            }
            case 5: // a phase current in A, within the motor's limit
                for (uint32_t w : ch)
                    QVERIFY(std::isfinite(asFloat(w)) && std::fabs(asFloat(w)) < 9);
                break;
            }
        }
        if (auto *pos = channel(1), *cmd = channel(2), *err = channel(3); pos && cmd && err)
            for (int i = 0; i < points; ++i)
                QCOMPARE(asInt((*err)[size_t(i)]), asInt((*cmd)[size_t(i)]) - asInt((*pos)[size_t(i)]));
        if (auto *pos = channel(1), *abs = channel(10); pos && abs)
            for (int i = 0; i < points; ++i)
                QCOMPARE(asInt((*abs)[size_t(i)]) - asInt((*pos)[size_t(i)]),
                         asInt(abs->front()) - asInt(pos->front()));
        // Nothing beyond the recorded channels.
        const std::vector<uint16_t> after = drive.block(kMemory + 2 * points * int(recorded.size()), 4);
        QCOMPARE(after, std::vector<uint16_t>(4, 0));
    }

    // In real time the count grows sample by sample as the move goes on; a
    // capture armed without a run waits for the move.
    void captureCountsInRealTime()
    {
        Drive drive(1.0);
        QVERIFY(drive.ok());
        drivesim::Timing timing;
        timing.captureStallAt = 6000;
        drive.sim().setTiming(timing);
        QVERIFY(drive.write(9802, 1) && drive.write(9801, 1) && drive.write(9806, 300));
        QVERIFY(drive.write(9807, DRIVE_CAPTURE_ARM_WORD));
        QTest::qWait(50);
        QCOMPARE(drive.read(9808), 0);
        QVERIFY(drive.write(53, 2));
        // 8192 samples in 2.5 s: the stall comes 1.8 s after the start.
        const int early = drive.read(9808);
        QVERIFY(early >= 0 && early < 6000);
        QTRY_VERIFY_WITH_TIMEOUT(drive.read(9808) > early, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(drive.read(9808), 6000, 15000);
        QTest::qWait(100);
        QCOMPARE(drive.read(9808), 6000);
    }

    void followingErrorCut_data()
    {
        QTest::addColumn<Settings>("before");
        QTest::addColumn<Settings>("after");
        QTest::addColumn<double>("cut"); // the peak falls below this share
        // With the command's speed fed forward, the following error is what
        // the speed loop lags behind: a higher speed gain (Hz) cuts its peak.
        QTest::newRow("speed gain: sluggish 20 Hz -> 40 Hz")
            << Settings{{6, 100}, {17, 20}} << Settings{{6, 100}, {17, 40}} << 0.8;
        QTest::newRow("speed gain: 40 Hz -> 80 Hz")
            << Settings{{6, 100}, {17, 40}} << Settings{{6, 100}, {17, 80}} << 0.8;
        QTest::newRow("speed gain: 80 Hz -> factory 150 Hz")
            << Settings{{6, 100}, {17, 80}} << Settings{{6, 100}, {17, 150}} << 0.8;
        // Without it, the position loop needs speed / gain of error to run:
        // 166667 counts/s / 40 = 4167 counts, whatever the speed loop does.
        QTest::newRow("position feed-forward: 0 -> 50 %") << Settings{} << Settings{{6, 50}} << 0.55;
        QTest::newRow("position feed-forward: 50 -> 100 %")
            << Settings{{6, 50}} << Settings{{6, 100}} << 0.1;
        QTest::newRow("position gain: 40 -> 80 /s") << Settings{} << Settings{{5, 80}} << 0.55;
        // Fed the command's acceleration as torque, the speed loop lags less.
        QTest::newRow("speed feed-forward on top")
            << Settings{{6, 100}} << Settings{{6, 100}, {80, 100}} << 0.9;
    }

    // The loop settings a user tunes to cut the following error do so on the
    // same move, by a good part.
    void followingErrorCut()
    {
        QFETCH(Settings, before);
        QFETCH(Settings, after);
        QFETCH(double, cut);
        const auto first = recordMove(before, {3}, 100);
        const auto second = recordMove(after, {3}, 100);
        QVERIFY(!first.empty() && !second.empty());
        const int peakBefore = peakAbs(first[0]), peakAfter = peakAbs(second[0]);
        std::printf("peak following error %d -> %d counts\n", peakBefore, peakAfter);
        QVERIFY2(peakAfter < peakBefore * cut,
                 qPrintable(QString("%1 -> %2 counts").arg(peakBefore).arg(peakAfter)));
        QVERIFY(peakAfter > 0);
    }

    void ringing_data()
    {
        QTest::addColumn<Settings>("settings");
        QTest::addColumn<bool>("rings");
        // Speed gain in Hz, position feed-forward in %.
        QTest::newRow("factory 150 Hz") << Settings{} << false;
        QTest::newRow("factory 150 Hz, fed forward") << Settings{{6, 100}} << false;
        QTest::newRow("1000 Hz") << Settings{{17, 1000}, {6, 100}} << false;
        QTest::newRow("1500 Hz: too far") << Settings{{17, 1500}, {6, 100}} << true;
        QTest::newRow("3000 Hz: far too far") << Settings{{17, 3000}} << true;
        QTest::newRow("10 Hz: too low for the position gain") << Settings{{17, 10}} << true;
        // The load is 300 % of the rotor's inertia; told so (register 58),
        // the drive gives the set bandwidth in full.
        QTest::newRow("600 Hz, inertia ratio set right")
            << Settings{{17, 600}, {6, 100}, {58, 300}} << false;
        QTest::newRow("1000 Hz, inertia ratio set right: too far")
            << Settings{{17, 1000}, {6, 100}, {58, 300}} << true;
        // A slow speed (19, 0.01 ms) or torque command (50) filter in the loop.
        QTest::newRow("speed filter 5 ms") << Settings{{19, 500}, {6, 100}} << false;
        QTest::newRow("speed filter 10 ms: too slow") << Settings{{19, 1000}, {6, 100}} << true;
        QTest::newRow("torque filter 1 ms") << Settings{{50, 100}, {6, 100}} << false;
        QTest::newRow("torque filter 10 ms: too slow") << Settings{{50, 1000}, {6, 100}} << true;
    }

    // A speed gain pushed too far rings: the speed swings across the set
    // speed again and again once it is reached. So does one too low for the
    // position loop, slowly, and a loop with too slow a filter in it. The
    // others settle within a swing or two.
    void ringing()
    {
        QFETCH(Settings, settings);
        QFETCH(bool, rings);
        const auto data = recordMove(settings, {11}, 100);
        QVERIFY(!data.empty());
        const std::vector<uint32_t> &speed = data[0];
        // Cruise: from the end of the ramp (0.1 s) to the start of the next (0.6 s).
        const int n = swings(speed, 1000, 1000, 6000);
        float top = 0;
        for (uint32_t w : speed)
            top = std::max(top, asFloat(w));
        std::printf("%d swings, top speed %.1f rpm\n", n, double(top));
        if (rings) {
            QVERIFY2(n >= 6, qPrintable(QString::number(n)));
            QVERIFY(top > 1010);
        } else {
            QVERIFY2(n <= 2, qPrintable(QString::number(n)));
        }
    }

    void gear_data()
    {
        QTest::addColumn<int>("numerator");
        QTest::addColumn<int>("denominator");
        QTest::newRow("1:1") << 1 << 1;
        QTest::newRow("1:2") << 1 << 2;
        QTest::newRow("3:1") << 3 << 1;
        QTest::newRow("5:4") << 5 << 4;
    }

    // The electronic gear (9, 10) turns command pulses into motor counts:
    // the same move of 10 revolutions of pulses at 1000 rpm goes as far and
    // as fast as the ratio says.
    void gear()
    {
        QFETCH(int, numerator);
        QFETCH(int, denominator);
        const auto data =
            recordMove({{9, numerator}, {10, denominator}, {6, 100}}, {1, 2, 11}, 400); // 0.82 s
        QVERIFY(!data.empty());
        const double ratio = double(numerator) / denominator;
        QCOMPARE(asInt(data[1].back()), int(100000 * ratio));
        QVERIFY2(std::abs(asInt(data[0].back()) - int(100000 * ratio)) <= 10, // still settling
                 qPrintable(QString::number(asInt(data[0].back()))));
        float top = 0;
        for (uint32_t w : data[2])
            top = std::max(top, asFloat(w));
        QVERIFY2(std::fabs(top - 1000 * ratio) < 25 * ratio, qPrintable(QString::number(top)));
    }

    void rampTimes_data()
    {
        QTest::addColumn<int>("rpm");
        QTest::addColumn<int>("accelMs"); // register 29: from standstill to 1000 rpm
        QTest::newRow("1000 rpm, 100 ms") << 1000 << 100;
        QTest::newRow("2000 rpm, 100 ms: a 200 ms ramp") << 2000 << 100;
        QTest::newRow("500 rpm, 200 ms: a 100 ms ramp") << 500 << 200;
        QTest::newRow("reverse 3000 rpm, 50 ms: a 150 ms ramp") << -3000 << 50;
    }

    // The ramp times are those of the parameter table: the time from
    // standstill to 1000 rpm, so a move to another speed ramps at the same
    // rate for as much longer or shorter. The position command follows the
    // ramp: a t^2 / 2 while it lasts, then the set speed.
    void rampTimes()
    {
        QFETCH(int, rpm);
        QFETCH(int, accelMs);
        const Settings settings{{99, rpm}, {97, rpm < 0 ? -10 : 10}, {29, accelMs}, {30, accelMs}};
        const auto data = recordMove(settings, {2}, 100); // 0.82 s, sample k at k x 0.1 ms
        QVERIFY(!data.empty());
        const double accel = 1000.0 / 60 * 10000 / (accelMs / 1000.0); // pulses/s^2
        const double ramp = accelMs / 1000.0 * std::abs(rpm) / 1000.0;   // s
        const double speed = std::abs(rpm) / 60.0 * 10000;               // pulses/s
        const int sign = rpm < 0 ? -1 : 1;
        for (double t : {0.5 * ramp, ramp, ramp + 0.05}) {
            const double expected =
                t <= ramp ? accel * t * t / 2 : speed * ramp / 2 + speed * (t - ramp);
            const int got = sign * asInt(data[0][size_t(std::lround(t / 100e-6))]);
            QVERIFY2(std::fabs(got - expected) <= 2 + expected * 0.005,
                     qPrintable(QString("at %1 s: %2, not %3").arg(t).arg(got).arg(expected)));
        }
    }

    void torqueLimits_data()
    {
        QTest::addColumn<int>("forward"); // % of rated torque (register 40)
        QTest::addColumn<int>("reverse"); // (register 41)
        QTest::newRow("factory 250 %") << 250 << 250;
        QTest::newRow("forward 60 %") << 60 << 250;
        QTest::newRow("reverse 60 %") << 250 << 60;
        QTest::newRow("both 60 %") << 60 << 60;
    }

    // The torque limits bound the torque command in each direction. A quick
    // move (10 ms ramps, well over rated torque to accelerate the load)
    // reaches a limit set below that and lags behind its command there.
    void torqueLimits()
    {
        QFETCH(int, forward);
        QFETCH(int, reverse);
        const Settings settings{{29, 10}, {30, 10}, {40, forward}, {41, reverse}, {6, 100}};
        const auto data = recordMove(settings, {8, 3}, 200); // 0.82 s
        QVERIFY(!data.empty());
        float top = 0, bottom = 0;
        for (uint32_t w : data[0]) {
            top = std::max(top, asFloat(w));
            bottom = std::min(bottom, asFloat(w));
        }
        const int lag = peakAbs(data[1]);
        std::printf("limits %d/%d %%: torque command %.1f..%.1f %%, peak following error %d\n",
                    forward, reverse, double(top), double(bottom), lag);
        QVERIFY2(top <= forward + 0.01f && -bottom <= reverse + 0.01f,
                 qPrintable(QString("%1..%2").arg(top).arg(bottom)));
        // Accelerating the load takes over 120 %, braking it (friction helps) over 100 %.
        QVERIFY(top > std::min(120, forward - 1) && -bottom > std::min(100, reverse - 1));
        if (forward < 100 || reverse < 100)
            QVERIFY2(lag > 400, qPrintable(QString::number(lag))); // counts
        else
            QVERIFY2(lag < 250, qPrintable(QString::number(lag)));
    }

    // Too low a speed gain is sluggish: after the command has stopped, the
    // motor takes much longer to come within 10 counts of it.
    void lowGainIsSluggish()
    {
        // Seconds from the end of the command (0.7 s) to the last sample
        // more than 10 counts off; -1 when the recording failed.
        auto settle = [](int gain) {
            const auto data = recordMove({{17, gain}, {6, 100}}, {3}, 200); // 1.64 s
            if (data.empty())
                return -1.0;
            for (size_t i = data[0].size(); i-- > 0;)
                if (std::abs(asInt(data[0][i])) > 10)
                    return double(i) * 200e-6 - 0.7;
            return 0.0;
        };
        const double slow = settle(20), normal = settle(150);
        std::printf("settling after the command: gain 20 %.3f s, gain 150 %.3f s\n", slow, normal);
        QVERIFY(normal > 0); // even a good loop takes a moment
        QVERIFY2(slow > 2 * normal, qPrintable(QString("%1 s, %2 s").arg(slow).arg(normal)));
    }

    // At standstill the monitor shows a steady position, no speed, and only
    // the current sensors' noise.
    void monitorAtStandstill()
    {
        Drive drive(1.0);
        QVERIFY(drive.ok());
        Monitor first, m;
        QVERIFY(readMonitor(drive, first));
        QSet<int> currents;
        for (int i = 0; i < 30; ++i) {
            QTest::qWait(5);
            QVERIFY(readMonitor(drive, m));
            QCOMPARE(m.position, first.position);
            QCOMPARE(m.command, first.command);
            QCOMPARE(m.error, 0);
            QCOMPARE(m.absolute, first.absolute);
            QCOMPARE(m.speed, 0);
            QCOMPARE(m.torque, 0);
            for (int c : {m.currentA, m.currentB, m.currentC}) {
                QVERIFY2(std::abs(c) <= 1, qPrintable(QString::number(c))); // 0.1 A
                currents << c;
            }
        }
        QVERIFY(currents.size() > 1); // noise, not a constant
    }

    void monitorDuringMove_data()
    {
        QTest::addColumn<int>("rpm");
        QTest::newRow("forward") << 1000;
        QTest::newRow("reverse") << -1000;
    }

    // During a move the monitor block follows it: speed, the three positions
    // of one instant, the phase currents of a three-phase motor; 32-bit
    // values keep their sign. A stop ramps the motor down to a steady position.
    void monitorDuringMove()
    {
        QFETCH(int, rpm);
        Drive drive(1.0);
        QVERIFY(drive.ok());
        QVERIFY(drive.write(97, 0)); // no travel: run at speed until stopped
        QVERIFY(drive.write(98, 0));
        QVERIFY(drive.write(99, rpm));
        QVERIFY(drive.write(53, 2));
        Monitor m;
        QTRY_VERIFY_WITH_TIMEOUT(readMonitor(drive, m) && std::abs(m.speed - rpm) < 30 &&
                                     std::abs(m.position) > 20000,
                                 5000);
        QVERIFY(readMonitor(drive, m));
        const int sign = rpm > 0 ? 1 : -1;
        QVERIFY(sign * m.position > 20000);
        QCOMPARE(m.error, m.command - m.position);
        // Without feed-forward the error is speed / position gain: 16667 counts/s / 40.
        QVERIFY2(std::abs(m.error - sign * 4167) < 300, qPrintable(QString::number(m.error)));
        QVERIFY(std::abs(m.speedCommand - rpm) < 30);
        QCOMPARE(m.absolute - m.position, 1234567);
        QVERIFY(std::abs(m.currentA + m.currentB + m.currentC) <= 3);
        QVERIFY(sign * m.torque >= 0 && std::abs(m.torque) < 50);
        int largest = 0;
        for (int i = 0; i < 20; ++i) {
            QVERIFY(readMonitor(drive, m));
            largest = std::max({largest, std::abs(m.currentA), std::abs(m.currentB),
                                std::abs(m.currentC)});
            QTest::qWait(3);
        }
        QVERIFY2(largest >= 2, qPrintable(QString::number(largest))); // friction: > 0.2 A

        QVERIFY(drive.write(53, 0));
        QTRY_VERIFY_WITH_TIMEOUT(readMonitor(drive, m) && m.speed == 0 && m.error == 0, 5000);
        const int32_t stopped = m.position;
        QTest::qWait(50);
        QVERIFY(readMonitor(drive, m));
        QCOMPARE(m.position, stopped);
    }

    // A second run command during a move changes nothing: the motor goes on
    // at its speed. During the ramp down after a stop, a run command starts
    // the new move, which then ends where it should.
    void runCommandDuringAMove()
    {
        Drive drive(1.0);
        QVERIFY(drive.ok());
        QVERIFY(drive.write(97, 0) && drive.write(99, 1000) && drive.write(53, 2));
        Monitor m;
        QTRY_VERIFY_WITH_TIMEOUT(readMonitor(drive, m) && std::abs(m.speed - 1000) < 20, 5000);
        QVERIFY(drive.write(53, 2));
        for (int i = 0; i < 10; ++i) {
            QVERIFY(readMonitor(drive, m));
            QVERIFY2(std::abs(m.speed - 1000) < 20, qPrintable(QString::number(m.speed)));
            QVERIFY(std::abs(m.speedCommand - 1000) < 20);
            QTest::qWait(10);
        }

        // Stop, and at once a move of one revolution at 300 rpm (the ramp
        // down from 1000 rpm takes 100 ms).
        QVERIFY(drive.write(97, 1) && drive.write(99, 300));
        QVERIFY(drive.write(53, 0) && drive.write(53, 2));
        Monitor start;
        QVERIFY(readMonitor(drive, start));
        QTRY_VERIFY_WITH_TIMEOUT(readMonitor(drive, m) && m.speed == 0 && m.error == 0, 5000);
        QVERIFY2(std::abs(m.command - start.command - 10000) < 1000, // from where it stood
                 qPrintable(QString("%1 -> %2").arg(start.command).arg(m.command)));
    }

    // A following error beyond five revolutions trips the drive with alarm
    // 15: the servo lets go, the motor coasts to a stop, and it stays off
    // until the alarm is cleared.
    void followingErrorTrips()
    {
        Drive drive(1.0);
        QVERIFY(drive.ok());
        QVERIFY(drive.write(5, 1)); // a position gain far too low for 3000 rpm
        QVERIFY(drive.write(97, 0));
        QVERIFY(drive.write(99, 3000));
        QVERIFY(drive.write(53, 2));
        QCOMPARE(drive.read(160), 0);
        QTRY_COMPARE_WITH_TIMEOUT(drive.read(160), 15, 5000);
        Monitor m;
        QTRY_VERIFY_WITH_TIMEOUT(readMonitor(drive, m) && m.speed == 0, 5000);
        QCOMPARE(m.torqueCommand, 0);

        // Tripped, the drive does not run, and an armed capture waits,
        // until the alarm is cleared (the clear word in 501, KTA family).
        QVERIFY(drive.write(5, 40) && drive.write(97, 1) && drive.write(99, 1000));
        QVERIFY(drive.write(53, 0));
        QVERIFY(drive.start({1}, 100));
        QTest::qWait(100);
        Monitor still;
        QVERIFY(readMonitor(drive, still));
        QCOMPARE(still.position, m.position);
        QCOMPARE(still.command, m.command);
        QCOMPARE(drive.read(9808), 0);
        QCOMPARE(drive.read(160), 15);

        QVERIFY(drive.write(501, DRIVE_ALARM_CLEAR_WORD));
        QCOMPARE(drive.read(160), 0);
        QVERIFY(drive.write(53, 0));
        QVERIFY(drive.start({1}, 100));
        // One revolution at 1000 rpm: the command moves on and the capture records it.
        QTRY_VERIFY_WITH_TIMEOUT(readMonitor(drive, m) && m.command == still.command + 10000, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(drive.read(9808), 8192, 5000);
        QCOMPARE(drive.read(160), 0);
    }

    void setUpRegisters_data()
    {
        QTest::addColumn<QList<int>>("addresses");
        QTest::addColumn<QList<int>>("values");
        QTest::newRow("simulation set-up")
            << QList<int>{4, 111, 112, 113, 114, 115} << QList<int>{1, 18, 19, 20, 16, 17};
        QTest::newRow("simulation off") << QList<int>{4, 111, 112, 113, 114, 115}
                                        << QList<int>{0, 0, 0, 0, 0, 0};
        QTest::newRow("PC control, forced enable") << QList<int>{4, 95} << QList<int>{13, 1};
    }

    // The control mode, the simulation set-up and the enable read back as
    // written, and the trial move runs with them.
    void setUpRegisters()
    {
        QFETCH(QList<int>, addresses);
        QFETCH(QList<int>, values);
        Drive drive;
        QVERIFY(drive.ok());
        for (int i = 0; i < addresses.size(); ++i)
            QVERIFY(drive.write(addresses[i], values[i]));
        QVERIFY(drive.start({1}, 100));
        QCOMPARE(drive.read(9808), 8192);
        for (int i = 0; i < addresses.size(); ++i)
            QCOMPARE(drive.read(addresses[i]), values[i]);
        const auto pos = drive.channels(1, 8192)[0];
        QVERIFY(asInt(pos.back()) > 90000);
    }

    // The fuzz target's checks on the inputs kept beside it (seeds: a
    // factory move, a trip and its clearing, a loop that rings, a reversed
    // move through a gear with low torque limits; and any that once failed).
    void keptFuzzInputs()
    {
        QDir corpus(QStringLiteral(SERVO_CORPUS));
        const QStringList names = corpus.entryList(QDir::Files);
        QVERIFY2(!names.isEmpty(), SERVO_CORPUS);
        for (const QString &name : names) {
            QFile file(corpus.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            const std::string failed = servochecks::check(
                reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()));
            QCOMPARE(name + u' ' + QString::fromStdString(failed), name + u' ');
        }
    }
};

QTEST_GUILESS_MAIN(TestServo)
#include "tst_sim_servo.moc"
