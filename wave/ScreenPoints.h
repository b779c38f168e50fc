#pragma once
// Points per channel of the plot buffers, one number for the whole program:
// the wave monitor and the trial run set it to 1000 when they open, a trial
// run start sets it again, a wave file load takes the file's count, and a
// saved wave file records it. User-interface thread only.

#include <cstdint>

extern std::uint16_t g_nScreenPoints;

// What a plotting window sets when it opens.
constexpr std::uint16_t kDefaultScreenPoints = 1000;
