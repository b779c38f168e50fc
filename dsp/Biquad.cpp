/*
 * Runs a second-order recursive filter one sample at a time and works out its coefficients for a
 * notch or a low-pass. The design functions return a new filter with an empty history; retune
 * moves such a design into a filter already running. response and passThrough look at the
 * coefficients alone, so they neither use nor disturb the samples process keeps.
 */
#include "dsp/Biquad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp {

Biquad::Biquad(double b0, double b1, double b2, double a1, double a2)
    : m_b0(b0), m_b1(b1), m_b2(b2), m_a1(a1), m_a2(a2)
{
}

Biquad Biquad::notch(double frequencyHz, int width, int depth, double sampleHz)
{
    // The negated comparisons also send NaN to the pass-through.
    if (!(frequencyHz > 0) || frequencyHz >= kNotchOffHz || depth >= 100 || !(sampleHz > 0)
        || frequencyHz >= sampleHz / 2)
        return Biquad();
    const double k = depth <= 0 ? 0.0 : depth / 100.0; // gain left at the centre
    // Half the relative bandwidth: width 0 gives 0.05, width 9 gives 0.5.
    const double zeta = 0.1 * (std::max(0, width) + 1) / 2;
    // Pre-warp: the digital centre lands on frequencyHz.
    const double t = 1 / sampleHz;
    const double w0 = 2 / t * std::tan(std::numbers::pi * frequencyHz * t);
    const double c = 2 / t;
    const double c2 = c * c, w2 = w0 * w0;
    const double a0 = c2 + 2 * zeta * w0 * c + w2;
    // Numerator and denominator differ only by k in the middle term, the one left at the centre,
    // so depth 30 gives a gain of 0.3 there.
    const double b0 = (c2 + 2 * k * zeta * w0 * c + w2) / a0;
    const double b1 = 2 * (w2 - c2) / a0;
    const double b2 = (c2 - 2 * k * zeta * w0 * c + w2) / a0;
    const double a1 = 2 * (w2 - c2) / a0;
    const double a2 = (c2 - 2 * zeta * w0 * c + w2) / a0;
    return Biquad(b0, b1, b2, a1, a2);
}

Biquad Biquad::lowPass(double tauSeconds, double sampleHz)
{
    if (!(tauSeconds > 0) || !(sampleHz > 0))
        return Biquad();
    // 1 / (tau s + 1), bilinear: the pole's corner pre-warped.
    const double t = 1 / sampleHz;
    const double wc = 1 / tauSeconds;
    // The cap keeps the angle below pi/2, where tan would blow up or change sign, when tau is very
    // short against the sample period.
    const double warped = 2 / t * std::tan(std::min(wc * t / 2, std::numbers::pi / 2 * 0.999));
    const double c = 2 / t;
    const double a0 = c + warped;
    return Biquad(warped / a0, warped / a0, 0, (warped - c) / a0, 0);
}

double Biquad::process(double x)
{
    const double y = m_b0 * x + m_b1 * m_x1 + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
    // The older sample moves first, or x1 would be lost.
    m_x2 = m_x1;
    m_x1 = x;
    m_y2 = m_y1;
    m_y1 = y;
    return y;
}

void Biquad::reset()
{
    m_x1 = m_x2 = m_y1 = m_y2 = 0;
}

void Biquad::retune(const Biquad &design)
{
    m_b0 = design.m_b0;
    m_b1 = design.m_b1;
    m_b2 = design.m_b2;
    m_a1 = design.m_a1;
    m_a2 = design.m_a2;
}

bool Biquad::passThrough() const
{
    // Exact comparison works because the default filter holds exactly these values.
    return m_b0 == 1 && m_b1 == 0 && m_b2 == 0 && m_a1 == 0 && m_a2 == 0;
}

std::complex<double> Biquad::response(double frequencyHz, double sampleHz) const
{
    const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * frequencyHz / sampleHz);
    const std::complex<double> z2 = z1 * z1;
    return (m_b0 + m_b1 * z1 + m_b2 * z2) / (1.0 + m_a1 * z1 + m_a2 * z2);
}

} // namespace dsp
