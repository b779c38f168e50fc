#pragma once
// Second-order digital filters of the drive's torque path, run once per
// control period: the notch filters (陷波器) and the torque-command filter
// (转矩指令滤波器). Designed from their analogue prototypes by the bilinear
// transform, pre-warped so that the centre frequency is where the drive's
// parameter puts it.
//
// A notch's parameters as the drive holds them: its frequency in Hz (5000:
// not used), its width 0..20 and its depth 0..100. The width sets the band
// of a full notch between its -3 dB points: (width + 1) tenths of its
// frequency (a shallower notch keeps the same poles). The depth is the gain
// left at the centre in percent: 0 cuts the centre completely, 100 passes it
// (no notch).

#include <complex>

namespace dsp {

class Biquad {
public:
    // Passes every sample unchanged.
    Biquad() = default;

    // y = (b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2), a0 = 1.
    Biquad(double b0, double b1, double b2, double a1, double a2);

    // The drive's notch at sampleHz; a pass-through at its "not used" setting
    // (frequency 5000 Hz or above), at depth 100 or above, or where the
    // frequency is not below half the sample rate.
    static Biquad notch(double frequencyHz, int width, int depth, double sampleHz);
    // The torque-command filter: a first-order low-pass with time constant
    // tauSeconds (the register counts 0.01 ms); a pass-through at 0.
    static Biquad lowPass(double tauSeconds, double sampleHz);

    double process(double x);
    void reset();
    // Takes design's coefficients and keeps the samples seen so far, as a
    // drive's filter takes a new setting while it runs.
    void retune(const Biquad &design);
    bool passThrough() const;

    // Gain and phase at frequencyHz (for a filter run at sampleHz).
    std::complex<double> response(double frequencyHz, double sampleHz) const;

private:
    double m_b0 = 1, m_b1 = 0, m_b2 = 0, m_a1 = 0, m_a2 = 0;
    double m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
};

// A notch's "not used" frequency.
constexpr double kNotchOffHz = 5000;

} // namespace dsp
