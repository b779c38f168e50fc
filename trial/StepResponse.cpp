#include "trial/StepResponse.h"

#include <algorithm>
#include <cmath>

namespace tuning {

namespace {

bool finite(double v) { return std::isfinite(v); }

// Mean of the last `share` of the finite samples.
double meanOfLast(const std::vector<double> &s, double share)
{
    std::size_t count = 0;
    for (double v : s)
        count += finite(v) ? 1 : 0;
    if (count == 0)
        return kNoFigure;
    const std::size_t want = std::max<std::size_t>(1, static_cast<std::size_t>(count * share));
    double sum = 0;
    std::size_t taken = 0;
    for (std::size_t k = 0; k < s.size() && taken < want; ++k) {
        const double v = s[s.size() - 1 - k];
        if (finite(v)) {
            sum += v;
            ++taken;
        }
    }
    return sum / static_cast<double>(taken);
}

double firstFinite(const std::vector<double> &s)
{
    for (double v : s)
        if (finite(v))
            return v;
    return kNoFigure;
}

// The time at which the normalised response first reaches `level`,
// interpolated between the two finite samples around the crossing.
double firstCrossing(const std::vector<double> &r, double step, double level)
{
    double prevT = kNoFigure, prev = kNoFigure;
    for (std::size_t i = 0; i < r.size(); ++i) {
        if (!finite(r[i]))
            continue;
        const double t = static_cast<double>(i) * step;
        if (r[i] >= level) {
            if (!finite(prev))
                return t;
            return prevT + (level - prev) / (r[i] - prev) * (t - prevT);
        }
        prevT = t;
        prev = r[i];
    }
    return kNoFigure;
}

// The time from which the normalised response stays within `band` of 1:
// the entry into the band after the last finite sample outside it.
double settlingTime(const std::vector<double> &r, double step, double band)
{
    std::size_t last = r.size();
    for (std::size_t i = r.size(); i-- > 0;) {
        if (finite(r[i]) && std::abs(r[i] - 1.0) > band) {
            last = i;
            break;
        }
    }
    if (last == r.size())
        return 0.0;
    std::size_t next = last + 1;
    while (next < r.size() && !finite(r[next]))
        ++next;
    if (next >= r.size())
        return kNoFigure; // still outside at the last sample
    // Interpolate where the deviation falls to the band between the two.
    const double a = std::abs(r[last] - 1.0), b = std::abs(r[next] - 1.0);
    const double t0 = static_cast<double>(last) * step, t1 = static_cast<double>(next) * step;
    return a == b ? t1 : t0 + (a - band) / (a - b) * (t1 - t0);
}

} // namespace

StepFigures measureStep(const std::vector<double> &samples, double step)
{
    return measureStep(samples, step, firstFinite(samples),
                       meanOfLast(samples, 0.10));
}

StepFigures measureStep(const std::vector<double> &samples, double step, double initial,
                        double final)
{
    StepFigures f;
    if (!finite(initial) || !finite(final) || !(step > 0))
        return f;
    double largest = 0;
    for (double v : samples)
        if (finite(v))
            largest = std::max(largest, std::abs(v));
    const double height = final - initial;
    if (std::abs(height) <= 1e-6 * std::max({largest, std::abs(initial), std::abs(final)}))
        return f;
    f.initial = initial;
    f.final = final;

    // The response as a share of the step: 0 before, 1 at the final level,
    // whichever way the step goes.
    std::vector<double> r(samples.size());
    double peak = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        r[i] = finite(samples[i]) ? (samples[i] - initial) / height : kNoFigure;
        if (finite(r[i]))
            peak = std::max(peak, r[i]);
    }
    const double t10 = firstCrossing(r, step, 0.1), t90 = firstCrossing(r, step, 0.9);
    if (finite(t10) && finite(t90))
        f.riseTime = t90 - t10;
    f.overshootPct = std::max(0.0, (peak - 1.0) * 100.0);
    f.settling2 = settlingTime(r, step, 0.02);
    f.settling5 = settlingTime(r, step, 0.05);
    return f;
}

ErrorFigures measureError(const std::vector<double> &samples, double step)
{
    ErrorFigures f;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double v = samples[i];
        if (finite(v) && !(std::abs(v) <= std::abs(f.peak))) {
            f.peak = v;
            f.peakTime = static_cast<double>(i) * step;
        }
    }
    f.steady = meanOfLast(samples, 0.10);
    return f;
}

} // namespace tuning
