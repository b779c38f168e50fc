#pragma once
// Checks of the simulated servo and its capture on one input of bytes (the
// layout is described in ServoChecks.cpp), shared by the fuzz target and the
// test that replays the inputs kept beside it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace servochecks {

// Runs the drive on the input; the first check that failed, or "".
std::string check(const std::uint8_t *data, std::size_t size);

} // namespace servochecks
