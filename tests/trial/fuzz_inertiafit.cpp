// The inertia fit on arbitrary captures: any sample values (NaN, infinities,
// huge ones), lengths, intervals and motor data. A fit either fails with a
// reason, or gives finite figures of a positive inertia whose load ratio
// agrees with the motor's rotor, fitted over spans the capture holds.
//
// Input: byte 0 the sample interval in 100 us (0: none), byte 1 the motor
// (bit 0: rated torque known, bit 1: rotor inertia known), then per sample 4
// bytes of speed and 4 of torque, each IEEE-754 float bits as the drive
// sends them.
#include "trial/InertiaFit.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_inertiafit: %s\n", what);
        std::abort();
    }
}

double asFloat(const std::uint8_t *d)
{
    return double(std::bit_cast<float>(std::uint32_t(d[0]) | std::uint32_t(d[1]) << 8 |
                                       std::uint32_t(d[2]) << 16 | std::uint32_t(d[3]) << 24));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const double step = data[0] * 100e-6;
    tuning::MotorConstants motor;
    motor.ratedTorque = data[1] & 1 ? 1.27 : 0;
    motor.rotorInertia = data[1] & 2 ? 0.3e-4 : 0;
    std::vector<double> speed, torque;
    for (std::size_t at = 2; at + 8 <= size && speed.size() < 8192; at += 8) {
        speed.push_back(asFloat(data + at));
        torque.push_back(asFloat(data + at + 4));
    }
    const auto r = tuning::fitInertia(speed, torque, step, motor);
    if (!r.ok) {
        check(!r.error.isEmpty(), "a failed fit without a reason");
        return 0;
    }
    const tuning::InertiaFigures &f = r.figures;
    check(r.error.isEmpty(), "a fit with a reason to fail");
    check(step > 0 && motor.ratedTorque > 0 && motor.rotorInertia > 0, "a fit without interval or motor");
    check(std::isfinite(f.inertia) && f.inertia > 0, "no positive inertia");
    check(std::isfinite(f.viscous) && std::isfinite(f.coulomb), "friction not finite");
    check(std::fabs(f.loadRatio - (f.inertia / motor.rotorInertia - 1)) <= 1e-9 * (1 + std::fabs(f.loadRatio)),
          "a load ratio of another inertia");
    check(f.samples > 0 && f.samples <= speed.size(), "spans beyond the capture");
    check(f.residualPct >= 0 && f.residualRms >= 0, "a negative residual");
    return 0;
}
