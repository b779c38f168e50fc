#include "common/TrialMove.h"

#include <algorithm>
#include <cmath>

namespace tuning {

namespace {
// The drive runs a ramp of at least one millisecond.
constexpr double kShortestRamp = 0.001;
} // namespace

MovePlan planMove(const TrialMove &move)
{
    MovePlan p;
    const double rpm = std::fabs(move.speedRpm);
    const double v = rpm / 60.0 * kPulsesPerRev;
    if (!(v > 0) || !std::isfinite(v))
        return p;
    p.moves = true;
    const bool endless = move.travelPulses == 0;
    p.direction = (endless ? move.speedRpm : move.travelPulses) < 0 ? -1 : 1;
    const double perRampSpeed = rpm / kRampTimeRpm;
    double ta = std::max(kShortestRamp, move.accelMs / 1000.0 * perRampSpeed);
    double td = std::max(kShortestRamp, move.decelMs / 1000.0 * perRampSpeed);
    p.peakSpeed = v;
    p.decelRate = v / td;
    if (endless) { // runs at speed until stopped
        p.plateau = true;
        p.accelEnd = ta;
        return p;
    }
    const double travel = std::fabs(move.travelPulses);
    const double ramps = v * (ta + td) / 2;
    double cruise = 0;
    if (ramps <= travel) {
        cruise = (travel - ramps) / v;
        p.plateau = true;
    } else { // a triangle: both ramps shortened alike, at the same rates
        const double scale = std::sqrt(travel / ramps);
        ta *= scale;
        td *= scale;
        p.peakSpeed *= scale;
    }
    p.accelEnd = ta;
    p.decelStart = ta + cruise;
    p.end = ta + cruise + td;
    return p;
}

} // namespace tuning
