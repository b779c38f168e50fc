#include "trial/TrialMove.h"

#include <algorithm>
#include <cmath>

namespace tuning {

namespace {
// The drive runs a ramp of at least one millisecond.
constexpr double kShortestRamp = 0.001;
constexpr double kLastShare = 0.1; // the share of the samples the final level is taken over
} // namespace

MovePlan planMove(const TrialMove &move)
{
    MovePlan p;
    const double v = std::fabs(move.speedRpm) / 60.0 * kPulsesPerRev;
    if (!(v > 0) || !std::isfinite(v))
        return p;
    p.moves = true;
    double ta = std::max(kShortestRamp, move.accelMs / 1000.0);
    double td = std::max(kShortestRamp, move.decelMs / 1000.0);
    if (move.travelPulses == 0) { // runs at speed until stopped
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
    } else { // a triangle: both ramps shortened alike
        const double scale = std::sqrt(travel / ramps);
        ta *= scale;
        td *= scale;
    }
    p.accelEnd = ta;
    p.decelStart = ta + cruise;
    p.end = ta + cruise + td;
    return p;
}

StepFigures speedStep(const std::vector<double> &samples, double interval, const MovePlan &plan)
{
    if (!plan.moves || !plan.plateau || !(interval > 0))
        return {};
    // The samples taken before the command begins to slow down.
    const double captured = double(samples.size()) * interval;
    const double until = std::min(plan.decelStart, captured);
    std::size_t n = 0;
    while (n < samples.size() && double(n) * interval < until)
        ++n;
    // Their last tenth must lie on the plateau, or there is no final level.
    if ((1.0 - kLastShare) * double(n) * interval < plan.accelEnd)
        return {};
    const std::vector<double> before(samples.begin(), samples.begin() + std::ptrdiff_t(n));
    return measureStep(before, interval);
}

StepFigures positionStep(const std::vector<double> &samples, double interval,
                         const MovePlan &plan)
{
    if (!plan.moves || !(interval > 0))
        return {};
    const double captured = double(samples.size()) * interval;
    if (!(plan.end <= (1.0 - kLastShare) * captured))
        return {};
    return measureStep(samples, interval);
}

ErrorFigures followingError(const std::vector<double> &samples, double interval,
                            const MovePlan &plan)
{
    if (!(interval > 0))
        return {};
    ErrorFigures f = measureError(samples, interval);
    const double captured = double(samples.size()) * interval;
    const double from = (1.0 - kLastShare) * captured;
    const bool onPlateau = plan.plateau && from >= plan.accelEnd && captured <= plan.decelStart;
    const bool afterEnd = from >= plan.end;
    if (!plan.moves || !(onPlateau || afterEnd))
        f.steady = kNoFigure;
    return f;
}

} // namespace tuning
