#pragma once
// Figures of a servo's response to a step in its command, read off captured
// samples: how fast it rises, how far it overshoots, how long it takes to
// settle, and how large the following error gets. Plain functions of the
// samples; a sample that is not finite (a block lost in the read-back) is
// skipped, never taken as a value.

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace tuning {

constexpr double kNoFigure = std::numeric_limits<double>::quiet_NaN();

// The figures of one response. Times are in seconds from the first sample;
// a figure the samples do not give (no step, never reaches 90 %, still
// outside the band at the end) is NaN.
struct StepFigures
{
    double initial = kNoFigure;      // level before the step
    double final = kNoFigure;        // level the response settles to
    double riseTime = kNoFigure;     // 10 % to 90 % of the step
    double overshootPct = kNoFigure; // beyond the final level, in % of the step (0 when none)
    double settling2 = kNoFigure;    // from then on within 2 % of the step around the final level
    double settling5 = kNoFigure;    // the same within 5 %
    bool valid() const { return !std::isnan(initial) && !std::isnan(final); }
};

// The figures of a following error (command minus feedback).
struct ErrorFigures
{
    double peak = kNoFigure;     // the largest error, with its sign
    double peakTime = kNoFigure; // when it came, in seconds
    double steady = kNoFigure;   // mean error over the last tenth of the samples
};

// Step figures of samples taken every `step` seconds, the capture starting
// with the step (as a trial move's does). The initial level is the first
// finite sample (the drive at rest), the final level the mean of the last
// 10 % of the finite samples; a step smaller than a millionth of the
// largest magnitude counts as no step.
StepFigures measureStep(const std::vector<double> &samples, double step);

// The same against levels the caller knows (for example the commanded
// speed of the move's plateau).
StepFigures measureStep(const std::vector<double> &samples, double step, double initial,
                        double final);

ErrorFigures measureError(const std::vector<double> &samples, double step);

} // namespace tuning
