#pragma once
// Faults on cue: which requests a named fault matches, how it bends the
// reply, and the trigger text of drivesim's options.

#include "sim/DriveSim.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace drivesim {

// Whether the request (whole, CRC included, length bytes) is one the fault
// watches for: the right access to a range that holds its register.
bool faultMatches(const NamedFault &fault, const uint8_t *req, int length);

// Bends a complete reply frame as WrongByteCount or ShortReply do and puts a
// valid CRC on what is left. Other kinds leave it alone.
void malformReply(std::vector<uint8_t> &frame, NamedFault::Kind kind);

// A trigger as drivesim's options write it: "N" (the N-th request),
// "@R", "read@R" or "write@R" (every such request touching register R),
// optionally followed by "#N" (only the N-th of those). For Kind::Exception
// "=K" (code 1..255) follows. Nothing else around it.
std::optional<NamedFault> parseFault(NamedFault::Kind kind, const std::string &text);

} // namespace drivesim
