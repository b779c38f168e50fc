// Arbitrary bytes as samples (NaN, infinities, huge values and all): the
// spectrum and its peaks never crash and keep their shape.
#include "dsp/Spectrum.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const double rate = 1000.0 * (1 + data[0] % 20);
    std::vector<double> samples((size - 1) / sizeof(float));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        float f;
        std::memcpy(&f, data + 1 + i * sizeof(float), sizeof f);
        samples[i] = f;
    }
    const dsp::Spectrum sp = dsp::magnitudeSpectrum(samples, rate);
    if (!sp.empty() && sp.levelDb.size() != sp.segmentLength / 2 + 1)
        std::abort();
    for (const dsp::Peak &p : dsp::strongestPeaks(sp, 8))
        if (!(p.hz >= 0 && p.hz <= rate / 2 + sp.binHz) || std::isnan(p.levelDb))
            std::abort();
    return 0;
}
