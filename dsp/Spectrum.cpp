#include "dsp/Spectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>

namespace dsp {

namespace {

// FFTW's planner is not thread-safe; executing a plan on arrays of its own is.
// Plans are made once per length and kept for the program's life.
std::mutex g_planLock;

fftw_plan planFor(std::size_t n)
{
    static auto &plans = *new std::map<std::size_t, fftw_plan>; // never destroyed, so the plans stay reachable for the leak check at exit
    std::lock_guard<std::mutex> lock(g_planLock);
    auto it = plans.find(n);
    if (it != plans.end())
        return it->second;
    // Planned on scratch arrays: FFTW_ESTIMATE does not touch them, and the
    // plan runs later on any arrays of fftw_malloc's alignment.
    double *in = fftw_alloc_real(n);
    fftw_complex *out = fftw_alloc_complex(n / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(int(n), in, out, FFTW_ESTIMATE);
    fftw_free(in);
    fftw_free(out);
    plans.emplace(n, plan);
    return plan;
}

struct FftwFree {
    void operator()(void *p) const { fftw_free(p); }
};

struct Stretch {
    std::size_t begin = 0, length = 0;
};

std::vector<Stretch> gapFreeStretches(const std::vector<double> &samples)
{
    std::vector<Stretch> stretches;
    std::size_t i = 0;
    while (i < samples.size()) {
        while (i < samples.size() && !std::isfinite(samples[i]))
            ++i;
        const std::size_t begin = i;
        while (i < samples.size() && std::isfinite(samples[i]))
            ++i;
        if (i > begin)
            stretches.push_back({begin, i - begin});
    }
    return stretches;
}

// The segment length that uses the most samples, the longer on a tie.
std::size_t bestSegmentLength(const std::vector<Stretch> &stretches)
{
    std::size_t best = 0, bestUsed = 0;
    for (const Stretch &candidate : stretches) {
        const std::size_t len = candidate.length;
        if (len < kMinSegment)
            continue;
        std::size_t used = 0;
        for (const Stretch &s : stretches)
            used += s.length / len * len;
        if (used > bestUsed || (used == bestUsed && len > best)) {
            best = len;
            bestUsed = used;
        }
    }
    return best;
}

} // namespace

Spectrum magnitudeSpectrum(const std::vector<double> &samples, double sampleRate)
{
    Spectrum result;
    if (!(sampleRate > 0) || !std::isfinite(sampleRate))
        return result;
    const std::vector<Stretch> stretches = gapFreeStretches(samples);
    const std::size_t n = bestSegmentLength(stretches);
    if (n == 0)
        return result;

    // One mean over every sample used, so a slow drift between segments is
    // not taken for energy at 0 Hz in some and not in others.
    double sum = 0;
    std::size_t used = 0;
    for (const Stretch &s : stretches)
        for (std::size_t k = 0; k < s.length / n * n; ++k) {
            sum += samples[s.begin + k];
            ++used;
        }
    const double mean = sum / double(used);

    std::vector<double> window(n);
    for (std::size_t k = 0; k < n; ++k)
        window[k] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(k) / double(n));

    const std::size_t bins = n / 2 + 1;
    std::vector<double> power(bins, 0.0);
    std::unique_ptr<double, FftwFree> in(fftw_alloc_real(n));
    std::unique_ptr<fftw_complex, FftwFree> out(fftw_alloc_complex(bins));
    const fftw_plan plan = planFor(n);
    for (const Stretch &s : stretches) {
        for (std::size_t seg = 0; seg + n <= s.length; seg += n) {
            for (std::size_t k = 0; k < n; ++k)
                in.get()[k] = (samples[s.begin + seg + k] - mean) * window[k];
            fftw_execute_dft_r2c(plan, in.get(), out.get());
            for (std::size_t b = 0; b < bins; ++b)
                power[b] += out.get()[b][0] * out.get()[b][0] + out.get()[b][1] * out.get()[b][1];
            ++result.segments;
        }
    }

    // Amplitude of a sine: 2|X| / (n x the Hann window's mean of 1/2).
    result.binHz = sampleRate / double(n);
    result.segmentLength = n;
    result.levelDb.resize(bins);
    for (std::size_t b = 0; b < bins; ++b) {
        const double amplitude = 4.0 * std::sqrt(power[b] / double(result.segments)) / double(n);
        result.levelDb[b] = amplitude > 0 ? std::max(kSilentDb, 20 * std::log10(amplitude)) : kSilentDb;
    }
    return result;
}

double floorDb(const Spectrum &spectrum)
{
    if (spectrum.levelDb.size() < 2)
        return kSilentDb;
    std::vector<double> levels(spectrum.levelDb.begin() + 1, spectrum.levelDb.end());
    std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
    return levels[levels.size() / 2];
}

std::vector<Peak> strongestPeaks(const Spectrum &spectrum, std::size_t maxPeaks, double minOverFloorDb)
{
    std::vector<Peak> peaks;
    const std::vector<double> &db = spectrum.levelDb;
    if (db.size() < 3 || maxPeaks == 0)
        return peaks;
    const double floor = floorDb(spectrum);
    for (std::size_t k = 1; k + 1 < db.size(); ++k) {
        const double a = db[k - 1], b = db[k], c = db[k + 1];
        if (!(b > a && b >= c) || b - floor < minOverFloorDb || b <= kSilentDb)
            continue;
        // A parabola through the three levels puts the peak between bins.
        const double denom = a - 2 * b + c;
        const double delta = denom != 0 ? std::clamp(0.5 * (a - c) / denom, -0.5, 0.5) : 0.0;
        Peak p;
        p.hz = (double(k) + delta) * spectrum.binHz;
        p.levelDb = b - 0.25 * (a - c) * delta;
        p.overFloorDb = p.levelDb - floor;
        // Where the level falls 3 dB below the peak, between bins by a
        // straight line; the spectrum's end where it never does.
        const double half = p.levelDb - 3;
        double lo = 0, hi = double(db.size() - 1);
        for (std::size_t j = k; j > 0; --j)
            if (db[j - 1] < half) {
                lo = double(j - 1) + (half - db[j - 1]) / (db[j] - db[j - 1]);
                break;
            }
        for (std::size_t j = k; j + 1 < db.size(); ++j)
            if (db[j + 1] < half) {
                hi = double(j) + (db[j] - half) / (db[j] - db[j + 1]);
                break;
            }
        p.widthHz = (hi - lo) * spectrum.binHz;
        peaks.push_back(p);
    }
    std::sort(peaks.begin(), peaks.end(), [](const Peak &x, const Peak &y) { return x.levelDb > y.levelDb; });
    if (peaks.size() > maxPeaks)
        peaks.resize(maxPeaks);
    return peaks;
}

} // namespace dsp
