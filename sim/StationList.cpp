/*
 * Reads a station list in two stages: the parser settles the form of the text, then the check on
 * the finished list settles range and duplicates.
 */
#include "sim/StationList.h"

#include <algorithm>
#include <cctype>

namespace drivesim {

bool validStations(const std::vector<int> &stations)
{
    if (stations.empty())
        return false;
    // Sorting a copy keeps the caller's order and brings duplicates together: 5,1,5 becomes 1,5,5.
    std::vector<int> sorted(stations);
    std::sort(sorted.begin(), sorted.end());
    return sorted.front() >= 1 && sorted.back() <= 247 &&
           std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

std::optional<std::vector<int>> parseStations(const std::string &text)
{
    std::vector<int> stations;
    std::size_t pos = 0;
    for (;;) {
        // One entry: 1..3 digits, so that no long run of digits can overflow.
        const std::size_t start = pos;
        int value = 0;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) &&
               pos - start < 3)
            value = value * 10 + (text[pos++] - '0');
        if (pos == start)
            return std::nullopt;
        stations.push_back(value);
        if (pos == text.size())
            break;
        // A fourth digit ends here too: "1234" yields 123, and '4' is no comma.
        if (text[pos] != ',')
            return std::nullopt;
        // Another digit must follow, so "1," is refused.
        ++pos;
    }
    if (!validStations(stations))
        return std::nullopt;
    return stations;
}

} // namespace drivesim
