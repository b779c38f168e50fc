#include "trial/MoveFigures.h"

#include <algorithm>

namespace tuning {

namespace {
constexpr double kLastShare = 0.1; // the share of the samples the final level is taken over
} // namespace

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
