// The line settler on arbitrary bytes from the line, arriving at arbitrary
// times: it must keep to its limits (see SettleChecks.h).
#include "SettleChecks.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string failure = settlechecks::checkSettling(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "fuzz_linksettle: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
