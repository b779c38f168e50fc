#pragma once
// The station numbers of the drives on one simulated bus, as drivesim's
// --station option writes them: "1" or "1,2,5".

#include <optional>
#include <string>
#include <vector>

namespace drivesim {

// Every number 1..247 and none twice, at least one.
bool validStations(const std::vector<int> &stations);

// Decimal numbers separated by single commas, nothing else around them
// (no spaces, no sign, no empty entry). Empty for a bad list.
std::optional<std::vector<int>> parseStations(const std::string &text);

} // namespace drivesim
