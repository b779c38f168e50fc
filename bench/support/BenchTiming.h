#pragma once
// Timing of the benchmarks: every figure is a median of rounds, each measured
// against its reference in the same run.

#include <algorithm>
#include <chrono>
#include <vector>

namespace benchtiming {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Milliseconds per call of f over calls calls.
template <class F> double msPerCall(F &&f, int calls)
{
    const auto t0 = Clock::now();
    for (int i = 0; i < calls; ++i)
        f();
    return msSince(t0) / calls;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace benchtiming
