#pragma once
// Block transfers of the parameter values: the drive takes and gives at most
// 20 registers per request, each register high byte first.

#include "params/ParamSlots.h"

#include <cstdint>
#include <vector>

namespace paramblocks {

constexpr int kBlockSize = 20;

struct Block {
    int start = 0;
    int count = 0;
};

// Blocks of 20 covering the addresses 0..n-1, the last one shorter when n is
// no multiple of 20; none for n <= 0.
std::vector<Block> Blocks(int n);

// Takes the register values of a block read reply (address, function, byte
// count, registers, CRC) into values[start...]: the bytes from offset 3 on in
// pairs, stopping before the last two, at most count pairs, each a signed
// 16-bit value high byte first. A reply of 5 bytes or fewer changes nothing;
// no value lands outside the slots. Returns how many values were taken.
int TakeReply(const std::vector<std::uint8_t> &reply, int start, int count,
              std::array<std::int32_t, kParamSlotCount> &values);

// The data bytes of a block write: the low 16 bits of each value, high byte
// first.
std::vector<std::uint8_t> BlockBytes(const std::array<std::int32_t, kParamSlotCount> &values,
                                     int start, int count);

} // namespace paramblocks
