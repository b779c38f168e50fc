// The simulated servo's cost, which every test and demo that runs a trial
// move pays on the simulator's thread. Two figures, each against a reference
// measured in the same run:
//   (a) a whole capture recorded at once (as with --capture-speed 0) by the
//       drive, for 1 channel at 100, 1000 and 9900 us, against the servo and
//       the capture stepped through every control period of the same span
//       (the drive skips the periods between samples while the motor rests,
//       so the ratio falls as the interval grows);
//   (b) the servo model's speed during a move: simulated seconds per second
//       of computation (the real-time factor; above 1 the drive keeps up).
//
//   build/bin/bench_servo [ROUNDS]     (default 5; medians are printed)
#include "common/DriveCommands.h"
#include "common/DriveRegisters.h"
#include "BenchTiming.h"
#include "sim/Capture.h"
#include "sim/DriveModel.h"
#include "sim/ServoModel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace benchtiming;
using drivesim::Capture;
using drivesim::DriveModel;
using drivesim::ServoModel;

// Channel 1 records signal 1 (the motor position), 8192 samples.
constexpr std::uint16_t kSignal = 1;
constexpr std::uint16_t kLastSample = drivereg::captureAddress(0, drivereg::captureSamples(1), drivereg::captureSamples(1) - 1);

volatile double g_sink = 0; // keeps the reference's work from being optimised away

// The drive records one channel of motor position at `interval` us, whole.
double driveCapture(int interval)
{
    DriveModel drive;
    drivesim::Timing timing;
    timing.captureSpeed = 0;
    drive.setTiming(timing);
    const auto now = DriveModel::Clock::now();
    drive.write(drivereg::captureSignalRegister(1), kSignal, now);
    drive.write(drivereg::kCaptureChannels, 1, now);
    drive.write(drivereg::kCaptureInterval, uint16_t(interval), now);
    drive.write(drivereg::kCaptureArm, uint16_t(DRIVE_CAPTURE_ARM_WORD), now);
    drive.write(drivereg::kRun, uint16_t(DRIVE_RUN_WORD), now);
    const auto t0 = Clock::now();
    const int count = drive.read(drivereg::kCaptureCount, now);
    const double ms = msSince(t0);
    if (count != 8192) {
        std::fprintf(stderr, "bench_servo: the capture holds %d samples, not 8192\n", count);
        std::exit(1);
    }
    g_sink = g_sink + drive.peek(kLastSample);
    return ms;
}

// The same capture with every control period stepped.
double steppedCapture(int interval)
{
    std::vector<std::uint16_t> regs(65536, 0);
    DriveModel factory; // the same gains and move as the drive above
    for (int a = 0; a < drivereg::kParameterSlots; ++a)
        regs[std::size_t(a)] = factory.peek(std::uint16_t(a));
    regs[drivereg::captureSignalRegister(1)] = kSignal;
    regs[drivereg::kCaptureChannels] = 1;
    regs[drivereg::kCaptureInterval] = std::uint16_t(interval);
    ServoModel servo;
    servo.setGains(drivesim::ServoGains::fromRegisters(regs.data()));
    drivesim::MoveSettings move;
    move.travelPulses = 10 * 10000.0;
    move.speedRpm = 1000;
    Capture capture;
    capture.arm(regs.data());
    const auto t0 = Clock::now();
    servo.startMove(move);
    capture.start();
    while (capture.recording()) {
        servo.step();
        capture.afterTick(servo);
    }
    const double ms = msSince(t0);
    g_sink = g_sink + regs[kLastSample];
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::printf("(a) a whole capture of 8192 samples, recorded at once\n");
    for (int interval : {100, 1000, 9900}) {
        std::vector<double> drive, stepped;
        for (int r = 0; r < rounds; ++r) {
            drive.push_back(driveCapture(interval));
            stepped.push_back(steppedCapture(interval));
        }
        const double d = median(drive), s = median(stepped);
        std::printf("    %5d us (%5.1f s of drive time): drive %7.2f ms, every period stepped %7.2f ms, "
                    "ratio %.3f\n",
                    interval, 8192 * interval * 1e-6, d, s, d / s);
    }

    std::vector<double> factors;
    for (int r = 0; r < rounds; ++r) {
        ServoModel servo;
        drivesim::MoveSettings move; // endless, at 1000 rpm
        move.speedRpm = 1000;
        servo.startMove(move);
        const std::int64_t ticks = 200000; // 20 s
        const auto t0 = Clock::now();
        servo.step(ticks);
        const double ms = msSince(t0);
        g_sink = g_sink + servo.signal(1);
        factors.push_back(double(ticks) * ServoModel::kTick * 1000 / ms);
    }
    std::printf("(b) the servo during a move: %.0f simulated seconds per second (real-time factor)\n",
                median(factors));
    return 0;
}
