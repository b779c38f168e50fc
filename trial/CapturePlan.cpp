#include "trial/CapturePlan.h"

namespace capture {

int pointsFor(int channels)
{
    switch (channels) {
    case 1: return 8192;
    case 2: return 4096;
    case 3:
    case 4: return 2048;
    default: return 200;
    }
}

int blocksFor(int points) { return (points + kBlockSamples - 1) / kBlockSamples; }

Block block(int k, int b, int points)
{
    Block r;
    r.firstSample = kBlockSamples * b;
    r.samples = b == blocksFor(points) - 1 ? points - r.firstSample : kBlockSamples;
    r.registers = static_cast<std::uint16_t>(2 * r.samples);
    r.address = static_cast<std::uint16_t>(kMemory + 2u * unsigned(points) * unsigned(k) +
                                           2u * unsigned(r.firstSample));
    return r;
}

} // namespace capture
