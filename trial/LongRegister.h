#pragma once
// A 32-bit drive value in two consecutive registers: the lower register holds
// the low 16 bits, each register travels high byte first.

#include <cstdint>
#include <optional>
#include <vector>

class CLinkport;

namespace longregister {

// The four data bytes of a block write of value to two registers.
std::vector<std::uint8_t> encode(std::int32_t value);
// The value in a raw two-register reply frame (3 leading bytes, data, CRC);
// nothing when the reply is too short to hold both registers.
bool decode(const std::vector<std::uint8_t> &reply, std::int32_t *value);

// Reads registers address and address + 1 as one value (with the link's one
// retry); nothing when the read fails or its reply holds less than the two
// registers (-1 is a value like any other).
std::optional<std::int32_t> ReadLong(CLinkport *link, std::uint8_t device, std::uint16_t address);
// Writes value to address and address + 1 in one block write: the link's
// result, or -1 when the exchange fails.
std::int16_t WriteLong(CLinkport *link, std::uint8_t device, std::uint16_t address,
                       std::int32_t value);

} // namespace longregister
