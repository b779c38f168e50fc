#pragma once
// Four drive-like signals for the render script and the benchmark: position
// of a back-and-forth move, its speed with ripple, the phase current and a
// torque command, each with a little measurement noise.

#include "plot/Plotix.h"

#include <cmath>
#include <cstdint>
#include <vector>

struct SyntheticTraces {
    std::vector<float> ch[4];
};

inline SyntheticTraces makeSyntheticTraces(int n)
{
    SyntheticTraces t;
    std::uint32_t seed = 12345;
    auto noise = [&seed] { // small deterministic noise in -1..1
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 23) - 1.0f;
    };
    const double pi = 3.14159265358979;
    for (auto &c : t.ch)
        c.resize(n);
    for (int i = 0; i < n; ++i) {
        const double u = double(i) / n;
        // Out and back: a sine-shaped speed profile on each half.
        const double half = u < 0.5 ? u / 0.5 : (u - 0.5) / 0.5;
        const double dir = u < 0.5 ? 1.0 : -1.0;
        const double active = half > 0.1 && half < 0.9 ? 1.0 : 0.0;
        const double ph = (half - 0.1) / 0.8;
        const double speed = active * dir * 3000.0 * std::sin(pi * ph);
        const double accel = active * dir * std::cos(pi * ph);
        const double pos = u < 0.5 ? 20000.0 * (half < 0.1 ? 0 : half > 0.9 ? 1 : (1 - std::cos(pi * ph)) / 2)
                                   : 20000.0 * (half < 0.1 ? 1 : half > 0.9 ? 0 : (1 + std::cos(pi * ph)) / 2);
        t.ch[0][i] = float(pos);
        t.ch[1][i] = float(speed + 40.0 * std::sin(2 * pi * 37 * u) + 15 * noise());
        t.ch[2][i] = float(900.0 * accel + 120.0 * std::sin(2 * pi * 90 * u) * (active + 0.2) + 30 * noise());
        t.ch[3][i] = float(60.0 * accel + 8 * noise());
    }
    return t;
}

// Sets up a plot the way the trial run does and loads the traces.
inline void loadSyntheticTraces(Plotix &plot, const SyntheticTraces &t, int realEnd)
{
    const int n = int(t.ch[0].size());
    plot.SetXUnits(QStringLiteral("ms"));
    plot.SetCurrentChannel(QStringLiteral("Position"), QStringLiteral("Speed"),
                           QStringLiteral("Current"), QStringLiteral("Torque"));
    plot.SetSelectChannelType(0x0101, 0x0102, 0x0203, 0x0204);
    plot.CreateDrawBuffer(static_cast<unsigned short>(n));
    plot.SetXRange(0, float(n), 1);
    plot.SetXRealRange(0, realEnd);
    plot.SetRangeCHN1(-10, 10, 1);
    plot.SetRangeCHN2(-10, 10);
    plot.SetRangeCHN3(-10, 10);
    plot.SetRangeCHN4(-10, 10);
    plot.SetDisplayCHN1(1);
    plot.SetDisplayCHN2(1);
    plot.SetDisplayCHN3(1);
    plot.SetDisplayCHN4(1);
    for (int i = 0; i < n; ++i) {
        plot.AddValueToArraryCHN1(i, t.ch[0][i]);
        plot.AddValueToArraryCHN2(i, t.ch[1][i]);
        plot.AddValueToArraryCHN3(i, t.ch[2][i]);
        plot.AddValueToArraryCHN4(i, t.ch[3][i]);
    }
}
