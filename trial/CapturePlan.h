#pragma once
// The drive's high-rate capture as the program reads it (its registers are in
// common/DriveRegisters.h): how many samples a channel holds for a number of
// recorded channels, and how the capture memory is read back in blocks. Plain data, shared by the trial run window, its
// worker and the command-line tool.

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace capture {

constexpr int kBlockSamples = 20;            // samples per block read (40 registers)

// Points per channel for 0..4 recorded channels (200 for none, the plot's
// set-up when nothing is selected).
int pointsFor(int channels);
// Block reads per channel of points samples.
int blocksFor(int points);

// Block b of the k-th recorded channel (k = 0 for the first).
struct Block {
    std::uint16_t address = 0;   // first register
    std::uint16_t registers = 0; // two per sample
    int firstSample = 0;         // index of its first sample in the channel
    int samples = 0;
};
Block block(int k, int b, int points);

// One sample from its four data bytes as they travel (each register high
// byte first, the lower register holding the low half).
inline std::uint32_t sampleWord(const std::uint8_t *d)
{
    return (std::uint32_t(d[2]) << 24) | (std::uint32_t(d[3]) << 16) | (std::uint32_t(d[0]) << 8) |
           std::uint32_t(d[1]);
}

// Places the samples of a block read's raw reply frame (3 leading bytes,
// the registers high byte first, 2 CRC bytes) at the block's own samples of a
// channel of `points` words, and clears their missing marks. A reply that is
// not exactly the frame of the registers asked for, or a block that does not
// lie within the channel, places nothing: false.
bool placeReply(const std::vector<std::uint8_t> &reply, const Block &b, std::uint32_t *words,
                std::uint8_t *missing, int points);

// Class 1 signals are signed 32-bit integers, class 2 IEEE-754 singles.
inline float asInteger(std::uint32_t w) { return static_cast<float>(static_cast<std::int32_t>(w)); }
inline float asFloat(std::uint32_t w)
{
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
}
// The word a float channel holds for a sample the drive did not deliver.
constexpr std::uint32_t kMissingFloatWord = 0x7FC00000; // quiet NaN

} // namespace capture
