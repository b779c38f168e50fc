// What the tuning assistant reads off a capture, on arbitrary samples (any
// float the drive may send: NaN for a lost block, infinities, huge values),
// an arbitrary load ratio and trial move: resonances lie inside the band
// with their dip below them, every notch is one the drive's registers take,
// a ring lies inside the band, and a verdict is one of the five.
//
// Input: the load ratio (1 byte, tenths), travel revolutions, speed and ramp
// time (2 bytes each), then per sample four 32-bit floats (speed command,
// speed, torque, following error).
#include "trial/TuneAnalysis.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_tuneanalysis: %s\n", what);
        std::abort();
    }
}

std::int16_t i16(const std::uint8_t *d) { return std::int16_t(d[0] << 8 | d[1]); }

bool driveNotch(const tune::NotchFound &n)
{
    return n.frequencyHz >= 50 && n.frequencyHz <= 4999 && n.width >= 0 && n.width <= 20 && n.depth >= 0 &&
           n.depth <= 100;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    constexpr std::size_t kHead = 7;
    constexpr double kRate = 5000;
    if (size < kHead)
        return 0;
    const double ratio = data[0] / 10.0;
    tuning::TrialMove m;
    m.travelPulses = i16(data + 1) * 10000.0;
    m.speedRpm = i16(data + 3);
    m.accelMs = m.decelMs = std::abs(i16(data + 5));
    const std::size_t n = std::min<std::size_t>((size - kHead) / 16, 4096);
    std::vector<double> channel[4];
    for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < 4; ++c) {
            float f;
            std::memcpy(&f, data + kHead + 16 * i + 4 * std::size_t(c), 4);
            channel[c].push_back(f);
        }

    const tuneanalysis::Inertance in = tuneanalysis::inertance(channel[1], channel[2], kRate);
    for (const tuneanalysis::Inertance &r : {in, tuneanalysis::meanOf({in, in})}) {
        for (const tuneanalysis::Resonance &res : tuneanalysis::resonances(r, ratio, 3)) {
            check(std::isfinite(res.hz) && res.hz > 0 && res.hz <= kRate / 2, "a resonance outside the band");
            check(res.antiHz > 0 && res.antiHz < res.hz, "an anti-resonance not below its resonance");
            check(res.widthHz > 0, "a resonance without width");
            const tune::NotchFound n1 = tuneanalysis::notchFor(res, 1), n2 = tuneanalysis::notchFor(res, 2);
            check(driveNotch(n1) && n1.width == 2 && driveNotch(n2), "a notch the drive does not take");
            check(driveNotch(tuneanalysis::widerNotch(n1)), "a wider notch the drive does not take");
        }
    }
    const tuneanalysis::RunAnalysis a =
        tuneanalysis::analyseRun(channel[0], channel[1], channel[2], channel[3], 1 / kRate, tuning::planMove(m));
    check(a.peakHz == 0 || (a.peakHz > 0 && a.peakHz <= kRate / 2 && std::isfinite(a.peakDb)), "a ring outside the band");
    check(std::isnan(a.peakErrorCounts) || a.peakErrorCounts >= 0, "a negative peak error");
    const tune::Verdict v = tuneanalysis::judge(a, nullptr, tuneanalysis::Limits{}, n % 2 == 0);
    check(v == tune::Verdict::Sound || v == tune::Verdict::Overshoot || v == tune::Verdict::Ringing ||
              v == tune::Verdict::Resonance || v == tune::Verdict::NoFigures,
          "no verdict");
    return 0;
}
