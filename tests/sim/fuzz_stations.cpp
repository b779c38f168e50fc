// drivesim's station list on arbitrary text: a list it takes holds numbers
// 1..247, none twice, and reads back as the same text when written again
// without leading zeros; nothing else is taken.
#include "sim/StationList.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const auto stations = drivesim::parseStations(text);
    if (!stations)
        return 0;
    std::set<int> seen;
    std::string again;
    for (const int s : *stations) {
        if (s < 1 || s > 247 || !seen.insert(s).second) {
            std::fprintf(stderr, "fuzz_stations: station %d taken\n", s);
            std::abort();
        }
        again += (again.empty() ? "" : ",") + std::to_string(s);
    }
    const auto reparsed = drivesim::parseStations(again);
    if (!reparsed || *reparsed != *stations || !drivesim::validStations(*stations)) {
        std::fprintf(stderr, "fuzz_stations: the list does not read back\n");
        std::abort();
    }
    return 0;
}
