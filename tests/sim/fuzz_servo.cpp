// The simulated servo and its capture on whatever a master writes (see
// ServoChecks.cpp for the checks and the input's layout).
#include "ServoChecks.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string failed = servochecks::check(data, size);
    if (!failed.empty()) {
        std::fprintf(stderr, "fuzz_servo: %s\n", failed.c_str());
        std::abort();
    }
    return 0;
}
