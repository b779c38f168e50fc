/*
 * Cuts the parameter addresses into requests of limited size and converts between the 32-bit slot
 * values and the register bytes.
 */
#include "params/RegisterBlocks.h"

#include <algorithm>

namespace paramblocks {

std::vector<Block> Blocks(int n)
{
    std::vector<Block> blocks;
    for (int start = 0; start < n; start += kBlockSize)
        blocks.push_back({start, std::min(kBlockSize, n - start)});
    return blocks;
}

int TakeReply(const std::vector<std::uint8_t> &reply, int start, int count,
              std::array<std::int32_t, kParamSlotCount> &values)
{
    const int length = static_cast<int>(reply.size());
    if (length <= 5 || start < 0)
        return 0;
    int taken = 0;
    // The last two bytes are left out as the CRC. A reply of 9 bytes gives the pairs at offsets 3
    // and 5, then stops at 7 because 8 < 7 fails.
    for (int off = 3; off + 1 < length - 2 && taken < count; off += 2, ++taken) {
        const int a = start + taken;
        if (a >= kParamSlotCount)
            break;
        values[a] = static_cast<std::int16_t>((reply[off] << 8) | reply[off + 1]);
    }
    return taken;
}

std::vector<std::uint8_t> BlockBytes(const std::array<std::int32_t, kParamSlotCount> &values,
                                     int start, int count)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(2 * count);
    for (int j = 0; j < count && start + j < kParamSlotCount; ++j) {
        // Only the low 16 bits survive: -1 and 65535 both go out as FF FF, and TakeReply reads
        // them back as -1.
        const auto v = static_cast<std::uint16_t>(values[start + j]);
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
    return bytes;
}

} // namespace paramblocks
