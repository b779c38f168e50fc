// The step-response figures of a capture, on arbitrary sample words, missing
// marks, signals, trial moves and intervals: nothing but the figures comes
// out, and each is either no figure or a sound one: times within the capture,
// an overshoot that is not negative, a peak error that is one of the finite
// samples and no smaller than any other; a signal without figures (a
// current, a torque, no signal) gives none.
//
// Input: the signal numbers of CH1 and CH2 (1 byte each), travel
// revolutions, speed, acceleration and deceleration time (2 bytes each),
// interval (2 bytes), then per sample of both channels 4 bytes of word and 1
// byte whose low bit marks it missing.
#include "trial/CCaptureWorker.h"
#include "trial/CaptureDecode.h"
#include "trial/RunFigures.h"
#include "wave/ChannelSignals.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_runfigures: %s\n", what);
        std::abort();
    }
}

bool noneOrWithin(double v, double duration) { return std::isnan(v) || (v >= 0 && v <= duration); }

std::int16_t i16(const std::uint8_t *d) { return std::int16_t(d[0] << 8 | d[1]); }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    constexpr std::size_t kHead = 12;
    if (size < kHead)
        return 0;
    CaptureResult r;
    r.points = int(std::min<std::size_t>((size - kHead) / 10, 8192));
    for (int ch = 0; ch < 2; ++ch) {
        const int signal = data[ch] % (drivesignal::kSignalCount + 1);
        r.types[ch] = signal == 0 ? 0 : channelsignals::codeOf(signal);
        r.words[ch].resize(std::size_t(r.points));
        r.missing[ch].resize(std::size_t(r.points));
    }
    for (int k = 0; k < r.points; ++k) {
        for (int ch = 0; ch < 2; ++ch) {
            const std::uint8_t *d = data + kHead + 10 * std::size_t(k) + 5 * std::size_t(ch);
            r.words[ch][std::size_t(k)] = std::uint32_t(d[0]) << 24 | std::uint32_t(d[1]) << 16 |
                                          std::uint32_t(d[2]) << 8 | d[3];
            r.missing[ch][std::size_t(k)] = d[4] & 1;
        }
    }
    tuning::TrialMove move;
    move.travelPulses = i16(data + 2) * tuning::kPulsesPerRev;
    move.speedRpm = i16(data + 4);
    move.accelMs = i16(data + 6);
    move.decelMs = i16(data + 8);
    const double interval = i16(data + 10) * 1e-6;
    const auto figures = runfigures::compute(r, interval, tuning::planMove(move));

    const double duration = std::max(0.0, r.points * interval);
    for (int ch = 0; ch < 4; ++ch) {
        const runfigures::ChannelFigures &f = figures[std::size_t(ch)];
        check(f.type == r.types[std::size_t(ch)], "figures of another signal");
        const runfigures::Kind kind = runfigures::kindOf(f.type);
        const bool stepKind = kind == runfigures::Kind::Speed || kind == runfigures::Kind::Position;
        check(stepKind || !f.step.valid(), "step figures of a signal without a step");
        check(f.step.valid() || (std::isnan(f.step.riseTime) && std::isnan(f.step.settling2)),
              "step figures without levels");
        check(noneOrWithin(f.step.riseTime, duration), "rise time outside the capture");
        check(noneOrWithin(f.step.settling2, duration) && noneOrWithin(f.step.settling5, duration),
              "settling time outside the capture");
        check(std::isnan(f.step.overshootPct) || f.step.overshootPct >= 0, "negative overshoot");
        if (std::isnan(f.error.peak))
            continue;
        check(kind == runfigures::Kind::Error || kind == runfigures::Kind::Position,
              "a following error of a signal without one");
        if (kind != runfigures::Kind::Error)
            continue;
        const std::vector<double> s = capturedecode::channel(r, ch);
        bool found = false;
        for (double v : s) {
            if (!std::isfinite(v))
                continue;
            found = found || v == f.error.peak;
            check(std::fabs(v) <= std::fabs(f.error.peak), "a sample beyond the peak error");
        }
        check(found, "a peak error that is no sample");
        check(noneOrWithin(f.error.peakTime, duration), "peak time outside the capture");
    }
    return 0;
}
