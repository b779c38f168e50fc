#pragma once
// Points per channel of the plot buffers, one number for the whole program:
// the wave monitor and the trial run set it (on opening, on each trial run
// start, on loading a wave file), and the wave file records it. Whichever
// window sets it last wins; a running capture keeps the count it started
// with. User-interface thread only.

#include <cstdint>

extern std::uint16_t g_nScreenPoints;
