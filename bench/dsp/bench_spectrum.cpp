// The spectrum of a capture through FFTW against a direct DFT of the same
// samples (the same mean removal, window and scaling), at a capture's usual
// lengths. Prints the time of each and the ratio, and checks that both give
// the same levels.

#include "dsp/Spectrum.h"

#include "BenchTiming.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

std::vector<double> capture(std::size_t n)
{
    std::vector<double> s(n);
    for (std::size_t k = 0; k < n; ++k)
        s[k] = 1000 + 300 * std::sin(2 * std::numbers::pi * 31.7 * double(k) / 10000)
               + 5 * std::sin(2 * std::numbers::pi * 703.3 * double(k) / 10000);
    return s;
}

// The reference: every bin summed directly.
std::vector<double> directLevels(const std::vector<double> &s)
{
    const std::size_t n = s.size();
    double mean = 0;
    for (double v : s)
        mean += v;
    mean /= double(n);
    std::vector<double> x(n);
    for (std::size_t k = 0; k < n; ++k)
        x[k] = (s[k] - mean) * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(k) / double(n)));
    std::vector<double> db(n / 2 + 1);
    for (std::size_t b = 0; b < db.size(); ++b) {
        std::complex<double> acc = 0;
        const double w = -2 * std::numbers::pi / double(n);
        for (std::size_t k = 0; k < n; ++k)
            acc += x[k] * std::polar(1.0, w * double(k * b % n));
        const double amplitude = 4 * std::abs(acc) / double(n);
        db[b] = amplitude > 0 ? std::max(dsp::kSilentDb, 20 * std::log10(amplitude)) : dsp::kSilentDb;
    }
    return db;
}

} // namespace

int main()
{
    for (std::size_t n : {std::size_t(4096), std::size_t(16384)}) {
        const std::vector<double> s = capture(n);
        std::vector<double> fast, direct;
        std::vector<double> fftMs, dftMs;
        for (int round = 0; round < 3; ++round) {
            auto t0 = benchtiming::Clock::now();
            for (int i = 0; i < 20; ++i)
                fast = dsp::magnitudeSpectrum(s, 10000).levelDb;
            fftMs.push_back(benchtiming::msSince(t0) / 20);
            t0 = benchtiming::Clock::now();
            direct = directLevels(s);
            dftMs.push_back(benchtiming::msSince(t0));
        }
        double worst = 0;
        for (std::size_t b = 0; b < fast.size(); ++b)
            if (direct[b] > -100) // where both are well above rounding
                worst = std::max(worst, std::abs(fast[b] - direct[b]));
        const double f = benchtiming::median(fftMs), d = benchtiming::median(dftMs);
        std::printf("spectrum of %zu samples: FFTW %.3f ms, direct DFT %.1f ms, ratio %.0f x "
                    "(largest level difference %.2g dB)\n",
                    n, f, d, d / f, worst);
    }
    return 0;
}
