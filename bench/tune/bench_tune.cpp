// The whole tuning assistant on the simulated drive over a pty, the line
// emulated at 115200 baud 8N1 and the drive keeping real time, with a load
// of 4 rotor inertias on a shaft that resonates at 700 Hz (as drivesim
// --load-inertia 4 --resonance 700). Its wall time is measured against one
// trial move with its capture (four channels, 2048 samples each) read back
// in the same process: the unit each of the assistant's runs is made of.
// It also prints what the assistant found, for the README:
//
//   build/bin/bench_tune [RATIO HZ]     (default 4 700)
#include "BenchTiming.h"

#include "common/DriveRegisters.h"
#include "linkport/CLinkport.h"
#include "params/MotorData.h"
#include "sim/DriveSim.h"
#include "sim/ServoModel.h"
#include "trial/TuneAssistant.h"
#include "trial/TuneDrive.h"
#include "trial/TuneEngine.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace benchtiming;

// Reads the simulator's register directly, not over the serial line. The cast restores the sign of
// a 16-bit value, so a stored 65535 comes back as -1.
int reg(drivesim::DriveSim &sim, std::uint16_t a) { return std::int16_t(sim.drive(1).registerValue(a)); }

} // namespace

int main(int argc, char **argv)
{
    // The event loop, the timer and the signals below need an application object; no widget is
    // created, so the core one is enough.
    QCoreApplication app(argc, argv);
    // The two figures are taken only as a pair: with a single argument argc is 2 and both defaults
    // stay.
    const double ratio = argc > 2 ? std::atof(argv[1]) : 4;
    const double resonance = argc > 2 ? std::atof(argv[2]) : 700;

    drivesim::DriveSim sim(1);
    drivesim::FaultOptions line;
    line.wireBaud = 115200;
    line.wireParity = 'N';
    // Baud and parity here must agree with what ConfigCom is given below, since the emulated line
    // sets the pace of every exchange that is timed.
    sim.setFaults(line);
    drivesim::LoadSettings load;
    load.inertiaRatio = ratio;
    load.resonanceHz = resonance;
    sim.setLoad(load);
    std::string error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "bench_tune: simulator: %s\n", error.c_str());
        return 1;
    }
    CLinkport link;
    link.ConfigCom(sim.portPath().c_str(), "115200", "8", "NONE", "1");
    if (!link.OpenCom()) {
        std::fprintf(stderr, "bench_tune: port: %s\n", link.LastOpenError().c_str());
        return 1;
    }
    link.SetCurrentUseMode(1);

    // Looked up by the simulated servo's own motor code, so the rated torque and rotor inertia
    // handed to the assistant belong to the motor being simulated.
    const motordata::MotorRead motor = motordata::readMotor(drivesim::ServoModel::kMotorCode, QStringLiteral(LUMODB_DB));
    const motordata::RangesRead ranges =
        motordata::readRanges(QStringLiteral("KTA_X"), tune::touchedRegisters(), QStringLiteral(LUMODB_DB));
    // Guards the dereferences of motor.motor below. Either lookup can fail alone, so both error
    // texts are printed.
    if (!motor.motor || !ranges.error.isEmpty()) {
        std::fprintf(stderr, "bench_tune: database: %s %s\n", qPrintable(motor.error), qPrintable(ranges.error));
        return 1;
    }
    tune::TuneOptions o;
    o.device = 1;
    o.motor.ratedTorque = motor.motor->ratedTorque;
    o.motor.rotorInertia = motor.motor->rotorInertia;
    for (const auto &[a, range] : ranges.ranges)
        o.ranges[a] = {range.first, range.second};
    using namespace drivereg;
    // Whole revolutions and the remainder are joined into one signed pulse count at 10000 pulses a
    // revolution: 10 and 0 give 100000, -1 and 500 give -9500.
    o.travel.travelPulses = reg(sim, kRevolutions) * 10000.0 + reg(sim, kPulses);
    o.travel.speedRpm = reg(sim, kSpeed);
    o.travel.accelMs = reg(sim, kAccelTime);
    o.travel.decelMs = reg(sim, kDecelTime);

    // The reference: one trial move and its capture read back.
    double referenceMs = 0;
    {
        WorkerThread thread;
        thread.start([&](WorkerThread::Stop stop) {
            tune::TuneDrive drive(&link, 1, stop);
            const auto t0 = Clock::now();
            try {
                drive.run(tune::stepMove(o.travel, 0));
                // The second move is built from the length of the first, with its sign dropped.
                drive.run(tune::stepMove(o.travel, std::fabs(tune::stepMove(o.travel, 0).travelPulses)));
            } catch (const tune::TuneDrive::Stop &s) {
                std::fprintf(stderr, "bench_tune: reference move: %s\n", qPrintable(s.text));
            }
            // Two moves were timed, so half the span is the figure for one: 3000 ms in all gives
            // 1500 ms.
            referenceMs = msSince(t0) / 2;
        });
        // Waits for the worker, which writes referenceMs and uses the link; only after this may
        // the assistant take the same link.
        thread.join();
    }

    tune::TuneAssistant assistant(&link);
    std::optional<tune::TuneResult> result;
    QEventLoop loop;
    QObject::connect(&assistant, &tune::TuneAssistant::phase, [](const QString &t) {
        std::fprintf(stderr, "  %s\n", qPrintable(t));
    });
    // Connected before start, so no signal can be missed. The result is copied because the loop
    // ends before it is printed; result stays empty until this handler has run.
    QObject::connect(&assistant, &tune::TuneAssistant::finished, [&](const tune::TuneResult &r) {
        result = r;
        loop.quit();
    });
    const auto t0 = Clock::now();
    if (!assistant.start(o)) {
        std::fprintf(stderr, "bench_tune: the assistant did not start\n");
        return 1;
    }
    // Upper limit of ten minutes. If it ends the loop first, result is still empty and the
    // benchmark returns 1 below.
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    const double tuneMs = msSince(t0);
    if (!result) {
        std::fprintf(stderr, "bench_tune: the assistant did not finish\n");
        return 1;
    }
    const tune::TuneResult &r = *result;
    std::printf("load: ratio %.1f, resonance %.0f Hz (the simulator's, hidden from the assistant)\n", ratio, resonance);
    std::printf("end: %s%s\n", qPrintable(r.text), r.partial ? " (partial)" : "");
    std::printf("runs: %zu\n", r.runs.size());
    for (const tune::TuneRun &row : r.runs)
        std::printf("  #%d kind %d  %4d Hz  Ti %4d  Kp %4d  overshoot %5.1f %%  settling %6.1f ms  error %6.0f  peak %5.0f Hz %5.1f dB  %s\n",
                    row.index, int(row.kind), row.speedGainHz, row.integralTime, row.positionGain, row.overshootPct,
                    row.settling2 * 1e3, row.peakErrorCounts, row.peakHz, row.peakDb, qPrintable(tune::verdictText(row.verdict)));
    // To be compared with the ratio on the load line above, which is not among the options passed
    // to the assistant.
    std::printf("identified ratio: %.2f (fit residual %.1f %%)\n", r.inertia.loadRatio, r.inertia.residualPct);
    for (const tune::NotchFound &n : r.notches)
        std::printf("notch %d: %d Hz, width %d, depth %d (peak %.1f Hz)\n", n.number, n.frequencyHz, n.width, n.depth, n.peakHz);
    if (r.notches.empty())
        std::printf("notches: none\n");
    for (const tune::ProposedRegister &p : r.registers)
        std::printf("  %-18s (%3d) %6d -> %6d\n", qPrintable(p.name), p.address, p.original, p.proposed);
    // Settling times are held in seconds and printed in milliseconds: 0.035 appears as 35.0.
    std::printf("verification: overshoot %.1f %%, settling 2 %% %.1f ms, peak %.0f Hz %.1f dB%s\n", r.verified.overshootPct,
                r.verified.settling2 * 1e3, r.verified.peakHz, r.verified.peakDb, r.verified.ringing ? " (ringing)" : "");
    // A last figure below 1 means the proposed gains settle faster than the factory ones: 30 ms
    // against 60 ms prints 0.50.
    std::printf("factory gains: overshoot %.1f %%, settling 2 %% %.1f ms (verification / factory %.2f)\n",
                r.reference.overshootPct, r.reference.settling2 * 1e3, r.verified.settling2 / r.reference.settling2);
    std::printf("restored: %s, motor stopped: %s\n", r.restored ? "yes" : "no", r.motorStopped ? "yes" : "no");
    // The ratio divides milliseconds by milliseconds: 60000 over 1500 prints 40.0. The goal is
    // only printed and does not affect the exit status.
    std::printf("whole run %.1f s at 115200 baud; one trial move + capture read-back %.2f s; ratio %.1f (goal: whole run <= 90 s)\n",
                tuneMs / 1000, referenceMs / 1000, tuneMs / referenceMs);
    // A partial result is still reported in full, but the exit status is 1, as for the failures
    // above.
    return r.partial ? 1 : 0;
}
