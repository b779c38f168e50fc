/*
 * Defines the shared point count, usable before any window sets it.
 */
#include "wave/ScreenPoints.h"

std::uint16_t g_nScreenPoints = kDefaultScreenPoints;
