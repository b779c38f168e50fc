#pragma once
// Magnitude spectrum of evenly spaced samples, as the tuning run and the plot
// read a capture: the mean is removed, each stretch gets a Hann window, and a
// level is given in dB of amplitude, so a sine of amplitude 1 at a bin's
// frequency reads 0 dB and one of amplitude 0.1 reads -20 dB.
//
// A missing sample (NaN: a block of the capture that could not be read) is
// never taken as 0. The samples are cut at every gap into stretches without
// one; the spectrum is the mean power of equal segments taken from those
// stretches (as many whole segments as fit in each), with the segment length
// chosen among the stretches' lengths to use the most samples (the longer on a
// tie). Without a gap that is one segment of every sample.

#include <cstddef>
#include <vector>

namespace dsp {

struct Spectrum {
    double binHz = 0;            // frequency step between levels
    std::vector<double> levelDb; // levels at 0, binHz, 2 binHz, ... up to half the sample rate
    std::size_t segmentLength = 0; // samples per segment; 0: no spectrum (too few samples)
    std::size_t segments = 0;
    bool empty() const { return levelDb.empty(); }
};

// The level given to a bin with no energy at all.
constexpr double kSilentDb = -300;
// Fewer samples per segment than this give no spectrum.
constexpr std::size_t kMinSegment = 16;

// Samples every 1/sampleRate seconds.
Spectrum magnitudeSpectrum(const std::vector<double> &samples, double sampleRate);

struct Peak {
    double hz = 0;          // interpolated between bins
    double levelDb = 0;     // interpolated level at hz
    double overFloorDb = 0; // level above the spectrum's median level
    double widthHz = 0;     // between the points 3 dB below the peak on either side
};

// The strongest local maxima at least minOverFloorDb above the median level,
// strongest first, at most maxPeaks. The 0 Hz bin is never a peak.
std::vector<Peak> strongestPeaks(const Spectrum &spectrum, std::size_t maxPeaks,
                                 double minOverFloorDb = 10);

// The median level of the spectrum's bins above 0 Hz (the floor peaks are
// measured against).
double floorDb(const Spectrum &spectrum);

} // namespace dsp
