/*
 * Splits a channel's samples into block reads and puts each reply back at its place in the
 * channel.
 */
#include "trial/CapturePlan.h"

#include "common/DriveRegisters.h"

namespace capture {

int pointsFor(int channels)
{
    const int samples = drivereg::captureSamples(channels);
    return samples > 0 ? samples : 200;
}

int blocksFor(int points) { return (points + kBlockSamples - 1) / kBlockSamples; }

Block block(int k, int b, int points)
{
    Block r;
    r.firstSample = kBlockSamples * b;
    // The last block takes the rest: 205 points give 224 / 20 = 11 blocks, the last with 205 - 200
    // = 5 samples.
    r.samples = b == blocksFor(points) - 1 ? points - r.firstSample : kBlockSamples;
    r.registers = static_cast<std::uint16_t>(2 * r.samples);
    r.address = drivereg::captureAddress(k, points, r.firstSample);
    return r;
}

bool placeReply(const std::vector<std::uint8_t> &reply, const Block &b, std::uint32_t *words,
                std::uint8_t *missing, int points)
{
    // A full block of 20 samples asks for 40 registers and expects 5 + 80 = 85 bytes; nothing is
    // written before all tests pass.
    if (b.samples <= 0 || b.firstSample < 0 || b.firstSample > points - b.samples ||
        b.registers != 2 * b.samples || reply.size() != 5u + 2u * b.registers)
        return false;
    for (int i = 0; i < b.samples; ++i) {
        words[b.firstSample + i] = sampleWord(reply.data() + 3 + 4 * i);
        missing[b.firstSample + i] = 0;
    }
    return true;
}

} // namespace capture
