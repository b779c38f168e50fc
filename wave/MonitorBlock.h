#pragma once
// The drive's monitor block (registers 140..155, read in one go) as the wave
// monitor decodes it: ten slots in the layout the window has always used,
// and each drive signal's current value as common/MonitorMap.h places it.

#include "common/MonitorMap.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace monitorblock {

constexpr int kSlots = 10;
using Registers = std::array<std::int16_t, monitormap::kRegisterCount>;
using Slots = std::array<float, kSlots>;

// The registers of a raw read reply (address, function, byte count, then each
// register high byte first). False when the reply is too short to hold them.
bool registersOf(const std::vector<std::uint8_t> &reply, Registers &out);

// Slot k (1..10) into out[k - 1]: 140; 141/142; 143/144; 145/146 (pairs, low
// register first, signed 32-bit); 147; 148 x 0.1; 151; 152; 152; 154/155.
void decodeSlots(const Registers &regs, Slots &out);

// A drive signal's value: from its slot when the block's decode has one,
// otherwise from its own registers with the map's scale; nothing for a
// signal the block does not carry.
std::optional<float> signalValue(int signal, const Registers &regs, const Slots &slots);

} // namespace monitorblock
