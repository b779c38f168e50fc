/*
 * Holds the shared point count, 1000 until a window sets it.
 */
#include "app/ui/ScreenPoints.h"

std::uint16_t g_nScreenPoints = 1000;
