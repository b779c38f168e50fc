#include "trial/TuneAnalysis.h"

#include "common/DriveRegisters.h"
#include "trial/MoveFigures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tuneanalysis {

namespace {

// Lowest frequency a resonance is looked for at: below it the trial move's
// own content and the friction rule the response.
constexpr double kLowestHz = 40;
// Depth of the dip below the response's level under it, and rise of the
// peak over the dip, that make a resonance rather than a wobble of the line.
constexpr double kMinDipDb = 10;
constexpr double kMinRiseDb = 18;
// A resonance's -3 dB width is at least this share of its frequency.
constexpr double kMinWidthShare = 0.03;
// A ring is narrow when its -3 dB width is at most this share of its frequency.
constexpr double kNarrowShare = 0.04;
// A ring smaller than this share of the speed step (about 16 steps of a
// single float at the step's level) is the capture's rounding.
constexpr double kRingFloor = 2e-6;
// Rings below this frequency are the trial move's own, not a mode's.
constexpr double kMinRingHz = 60;

std::vector<double> differences(const std::vector<double> &v)
{
    std::vector<double> d;
    if (v.size() < 2)
        return d;
    d.reserve(v.size() - 1);
    for (std::size_t i = 1; i < v.size(); ++i)
        d.push_back(v[i] - v[i - 1]); // NaN next to a missing sample
    return d;
}

double median(std::vector<double> v)
{
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return !std::isfinite(x); }), v.end());
    if (v.empty())
        return tuning::kNoFigure;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The mean of the finite levels within +-2 bins: the response without the
// bin-to-bin scatter of a single record.
std::vector<double> smoothed(const std::vector<double> &db)
{
    std::vector<double> out(db.size(), tuning::kNoFigure);
    for (std::size_t i = 0; i < db.size(); ++i) {
        double sum = 0;
        int n = 0;
        for (std::size_t j = i >= 2 ? i - 2 : 0; j <= std::min(db.size() - 1, i + 2); ++j)
            if (std::isfinite(db[j])) {
                sum += db[j];
                ++n;
            }
        if (n >= 3)
            out[i] = sum / n;
    }
    return out;
}

std::size_t binOf(double hz, double binHz, std::size_t size)
{
    const double bin = hz / binHz;
    if (!(bin > 0)) // NaN too
        return 0;
    return bin >= double(size - 1) ? size - 1 : std::size_t(std::round(bin));
}

bool nearAny(double hz, const std::vector<double> &others, double share)
{
    return std::any_of(others.begin(), others.end(),
                       [&](double o) { return o > 0 && std::fabs(hz - o) <= share * o; });
}

} // namespace

Inertance inertance(const std::vector<double> &speedRpm, const std::vector<double> &torquePct,
                    double sampleHz)
{
    Inertance out;
    if (speedRpm.size() != torquePct.size() || !(sampleHz > 0))
        return out;
    std::vector<double> ds = differences(speedRpm), dt = differences(torquePct);
    // The same samples missing in both, so both spectra take the same segments.
    for (std::size_t i = 0; i < ds.size(); ++i)
        if (!std::isfinite(ds[i]) || !std::isfinite(dt[i]))
            ds[i] = dt[i] = tuning::kNoFigure;
    const dsp::Spectrum s = dsp::magnitudeSpectrum(ds, sampleHz);
    const dsp::Spectrum t = dsp::magnitudeSpectrum(dt, sampleHz);
    if (s.empty() || t.empty() || s.levelDb.size() != t.levelDb.size())
        return out;
    out.binHz = s.binHz;
    out.levelDb.resize(s.levelDb.size());
    for (std::size_t i = 0; i < s.levelDb.size(); ++i) {
        const bool silent = s.levelDb[i] <= dsp::kSilentDb || t.levelDb[i] <= dsp::kSilentDb;
        out.levelDb[i] = silent ? tuning::kNoFigure : s.levelDb[i] - t.levelDb[i];
    }
    return out;
}

Inertance meanOf(const std::vector<Inertance> &records)
{
    Inertance out;
    if (records.empty() || records.front().empty())
        return out;
    const Inertance &first = records.front();
    for (const Inertance &r : records)
        if (r.binHz != first.binHz || r.levelDb.size() != first.levelDb.size())
            return out;
    out.binHz = first.binHz;
    out.levelDb.assign(first.levelDb.size(), tuning::kNoFigure);
    for (std::size_t i = 0; i < out.levelDb.size(); ++i) {
        double sum = 0;
        int n = 0;
        for (const Inertance &r : records)
            if (std::isfinite(r.levelDb[i])) {
                sum += r.levelDb[i];
                ++n;
            }
        if (n > 0)
            out.levelDb[i] = sum / n;
    }
    return out;
}

std::vector<Resonance> resonances(const Inertance &in, double loadRatio, int maxCount,
                                  const std::vector<double> &skipHz)
{
    std::vector<Resonance> found;
    if (in.empty() || !(in.binHz > 0) || !(loadRatio > 0.05) || maxCount <= 0)
        return found;
    const std::vector<double> s = smoothed(in.levelDb);
    const std::size_t n = s.size();
    const double nyquist = in.binHz * double(n - 1);
    // The top of the band: the last tenth before half the sample rate is
    // bent by the differencing and the anti-aliasing of the record.
    const double top = 0.9 * nyquist;
    const double spread = std::sqrt(1 + loadRatio); // resonance over anti-resonance
    std::vector<double> skip = skipHz;

    for (int round = 0; round < maxCount; ++round) {
        Resonance best;
        double bestRise = 0;
        // Every local minimum is a candidate anti-resonance.
        for (std::size_t i = binOf(kLowestHz, in.binHz, n) + 1; i + 1 < n; ++i) {
            const double fa = double(i) * in.binHz;
            if (fa * 1.1 > top)
                break;
            if (!std::isfinite(s[i]) || !(s[i] <= s[i - 1] && s[i] < s[i + 1]))
                continue;
            // The line below the dip: the response of the whole inertia.
            std::vector<double> below;
            for (std::size_t j = binOf(fa / 3, in.binHz, n); j <= binOf(fa / 1.5, in.binHz, n); ++j)
                below.push_back(s[j]);
            const double line = median(below);
            if (!std::isfinite(line) || line - s[i] < kMinDipDb)
                continue;
            // The peak where a load of the fitted ratio puts it.
            const double lo = fa * spread * 0.75, hi = std::min(top, fa * spread * 1.25);
            std::size_t k = 0;
            for (std::size_t j = binOf(std::max(lo, fa * 1.05), in.binHz, n); j <= binOf(hi, in.binHz, n); ++j)
                if (std::isfinite(s[j]) && (k == 0 || s[j] > s[k]))
                    k = j;
            if (k == 0 || k + 1 >= n || s[k] - s[i] < kMinRiseDb)
                continue;
            // The raw levels put the peak between bins.
            const std::vector<double> &db = in.levelDb;
            std::size_t m = k;
            for (std::size_t j = k - 1; j <= k + 1; ++j)
                if (std::isfinite(db[j]) && (!std::isfinite(db[m]) || db[j] > db[m]))
                    m = j;
            double hz = double(m) * in.binHz;
            if (m > 0 && m + 1 < n && std::isfinite(db[m - 1]) && std::isfinite(db[m + 1])) {
                const double a = db[m - 1], b = db[m], c = db[m + 1];
                const double denom = a - 2 * b + c;
                if (denom < 0)
                    hz += std::clamp(0.5 * (a - c) / denom, -0.5, 0.5) * in.binHz;
            }
            // Interpolated, the peak must still lie above its dip.
            if (!(hz > fa) || nearAny(hz, skip, 0.2))
                continue;
            // -3 dB width on the smoothed response: a mode of the shaft is
            // damped, a few per cent of its frequency wide at least; a
            // spike of the record's noise (where the torque holds little)
            // is as narrow as the smoothing.
            std::size_t a = k, b = k;
            while (a > i && std::isfinite(s[a - 1]) && s[a - 1] > s[k] - 3)
                --a;
            while (b + 1 < n && std::isfinite(s[b + 1]) && s[b + 1] > s[k] - 3)
                ++b;
            const double width = double(b - a + 1) * in.binHz;
            if (width < kMinWidthShare * hz)
                continue;
            // Over the motor's own line: the whole inertia's line raised by
            // (1 + ratio), the share of the rotor in it.
            const double motorLine = line + 20 * std::log10(1 + loadRatio);
            const double rise = s[k] - s[i];
            if (rise <= bestRise)
                continue;
            bestRise = rise;
            best.hz = hz;
            best.antiHz = fa;
            best.overLineDb = s[k] - motorLine;
            best.widthHz = width;
        }
        if (!(best.hz > 0))
            break;
        found.push_back(best);
        skip.push_back(best.hz);
    }
    return found;
}

tune::NotchFound notchFor(const Resonance &r, int number)
{
    tune::NotchFound n;
    n.number = number;
    n.peakHz = r.hz;
    n.peakDb = r.overLineDb;
    n.frequencyHz = int(std::lround(std::clamp(r.hz, 50.0, 4999.0)));
    // The centre passes 10^(-(peak + 20 dB) / 20): the peak cancelled, and
    // the loop's gain there 20 dB under the motor's line, so that the mode
    // cannot ring however high the speed gain goes within its search.
    const double pass = 100 * std::pow(10.0, -(std::max(0.0, r.overLineDb) + 20) / 20);
    n.depth = int(std::clamp(std::lround(pass), 0L, 10L));
    // The notch's band (width + 1) tenths of its frequency: three times the
    // peak's own -3 dB band, at least 0.3 (the estimate holds within 5 %,
    // and a notch's edges are half its band from the centre).
    const double band = std::max(0.3, 3 * r.widthHz / std::max(r.hz, 1.0));
    n.width = number == 1 ? 2 : int(std::clamp(std::lround(10 * band - 1), 2L, 20L));
    return n;
}

tune::NotchFound widerNotch(const tune::NotchFound &first)
{
    tune::NotchFound n = first;
    n.number = 2;
    n.width = std::clamp(2 * (first.width + 1) - 1, 5, 20);
    return n;
}

RunAnalysis analyseRun(const std::vector<double> &speedCommandRpm, const std::vector<double> &speedRpm,
                       const std::vector<double> &torquePct, const std::vector<double> &followingError,
                       double intervalSeconds, const tuning::MovePlan &plan)
{
    RunAnalysis a;
    if (!(intervalSeconds > 0))
        return a;
    a.step = tuning::speedStep(speedRpm, intervalSeconds, plan);
    const tuning::ErrorFigures e = tuning::followingError(followingError, intervalSeconds, plan);
    a.peakErrorCounts = std::fabs(e.peak);
    std::vector<double> error(std::min(speedCommandRpm.size(), speedRpm.size()));
    for (std::size_t i = 0; i < error.size(); ++i)
        error[i] = speedCommandRpm[i] - speedRpm[i];
    const double rate = 1 / intervalSeconds;
    a.errorSpectrum = dsp::magnitudeSpectrum(differences(error), rate);
    a.torqueSpectrum = dsp::magnitudeSpectrum(differences(torquePct), rate);
    // The ring: the narrow peak that stands highest over the spectrum around
    // it (an octave either side). A damped mode, and the broad response of
    // the loop to the move's corners, stand little over their neighbourhood;
    // a loop that rings puts a line there.
    const std::vector<double> &db = a.errorSpectrum.levelDb;
    const double bin = a.errorSpectrum.binHz;
    double stepSize = a.step.valid() ? std::fabs(a.step.final - a.step.initial) : 0;
    if (!(stepSize > 0))
        for (double v : speedRpm)
            if (std::isfinite(v))
                stepSize = std::max(stepSize, std::fabs(v));
    for (const dsp::Peak &p : dsp::strongestPeaks(a.errorSpectrum, 40, 0)) {
        if (p.hz < kMinRingHz || p.hz > 0.9 * rate / 2 || p.widthHz > std::max(kNarrowShare * p.hz, 4 * bin))
            continue;
        std::vector<double> around;
        for (std::size_t j = binOf(p.hz / 2, bin, db.size()); j <= binOf(2 * p.hz, bin, db.size()); ++j)
            around.push_back(db[j]);
        const double over = p.levelDb - median(around);
        // The ring's amplitude in rpm (the level is of the error's
        // differences): a line a few float steps of the speed high is the
        // record's rounding, not a loop that rings.
        const double amplitude = std::pow(10.0, p.levelDb / 20) / (2 * std::sin(std::numbers::pi * p.hz / rate));
        if (!(amplitude >= kRingFloor * stepSize))
            continue;
        if (over > a.peakDb) {
            a.peakHz = p.hz;
            a.peakDb = over;
            a.peakWidthHz = p.widthHz;
        }
    }
    return a;
}

tune::Verdict judge(const RunAnalysis &run, const RunAnalysis *previous, const Limits &limits, bool notchLeft)
{
    using tune::Verdict;
    if (!run.step.valid() || std::isnan(run.step.overshootPct))
        return Verdict::NoFigures;
    const bool ringing = run.peakHz > 0 && run.peakDb > limits.ringingDb;
    // A narrow peak at the frequency of one in the run before, grown since.
    const bool growing = run.peakHz > 0 && previous && previous->peakHz > 0 &&
                         std::fabs(run.peakHz - previous->peakHz) <= 0.1 * previous->peakHz &&
                         run.peakDb >= previous->peakDb + 3 && run.peakDb > limits.ringingDb / 2;
    if (ringing || growing)
        return notchLeft ? Verdict::Resonance : (ringing ? Verdict::Ringing : Verdict::Sound);
    if (run.step.overshootPct > limits.overshootPct)
        return Verdict::Overshoot;
    return Verdict::Sound;
}

int clampTo(double value, std::uint16_t reg, const std::map<std::uint16_t, tune::RegisterRange> &ranges)
{
    const long v = std::lround(value);
    const auto it = ranges.find(reg);
    if (it == ranges.end())
        return int(std::clamp(v, -32768L, 32767L));
    return int(std::clamp(v, long(it->second.min), long(it->second.max)));
}

Gains gainsFor(double speedHz, const tune::GainRatios &ratios,
               const std::map<std::uint16_t, tune::RegisterRange> &ranges)
{
    Gains g;
    g.speedHz = clampTo(speedHz, drivereg::kSpeedGain, ranges);
    g.integralTime = clampTo(ratios.integralProduct / std::max(1, g.speedHz), drivereg::kSpeedIntegralTime, ranges);
    g.positionGain = clampTo(ratios.positionShare * g.speedHz, drivereg::kPositionGain, ranges);
    return g;
}

} // namespace tuneanalysis
