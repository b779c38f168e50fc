#pragma once
// Symbols of the Linkport library that its users (and its tests) may call;
// everything else stays inside the library.
#if defined(LINKPORT_BUILD)
#define LINKPORT_EXPORT __attribute__((visibility("default")))
#else
#define LINKPORT_EXPORT
#endif
