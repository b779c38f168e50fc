#include "plot/PlotixTicks.h"

#include <algorithm>
#include <cmath>

namespace {

// The round step after s: 1 -> 2 -> 5 -> 10 of the same power of ten.
double nextRoundStep(double s)
{
    const double p = std::pow(10.0, std::floor(std::log10(s) + 1e-9));
    const double m = s / p;
    return (m < 1.5 ? 2.0 : m < 3.5 ? 5.0 : 10.0) * p;
}

} // namespace

double roundStepAtLeast(double v)
{
    if (!(v > 0) || !std::isfinite(v))
        return v;
    const double p = std::pow(10.0, std::floor(std::log10(v)));
    // A v that is a round step already (up to its last bits) is kept.
    for (const double m : {1.0, 2.0, 5.0})
        if (m * p >= v * (1 - 1e-9))
            return m * p;
    return 10.0 * p;
}

RoundRange roundRange(double lo, double hi, double minStep)
{
    if (!(lo < hi) || !std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(hi - lo))
        return {lo, hi, 0};
    double step = roundStepAtLeast(std::max((hi - lo) / 10, minStep));
    // The start rounded down may leave hi outside ten steps: the next round
    // step then holds it (ten steps of it span at least twice as much).
    for (int i = 0; i < 3 && std::isfinite(step); ++i) {
        // A lo on a multiple of the step but for the last bits of its
        // quotient (0.3 / 0.1) starts there, not one step below.
        const double k = std::round(lo / step);
        const bool onStep = std::fabs(lo - k * step) <= 1e-12 * std::fabs(lo);
        const double start = onStep ? k * step : std::floor(lo / step) * step;
        if (start + 10 * step >= hi - step * 1e-9)
            return {start, start + 10 * step, step};
        step = nextRoundStep(step);
    }
    return {lo, hi, 0};
}
