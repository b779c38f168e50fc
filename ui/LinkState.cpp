/*
 * Gives the process-wide link state its storage and starting values.
 */
#include "ui/LinkState.h"

QString g_strModel;
std::atomic<std::int16_t> g_nDeviceNo{0};
std::uint16_t g_nParamCount = 160;
