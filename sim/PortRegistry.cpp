// Placeholder until the simulator lands.
#include "PortRegistry.h"
namespace portregistry {
std::string directory() { return {}; }
// The argument is ignored and the result is empty; publishedPorts() stays empty too.
std::string publish(const std::string &) { return {}; }
void unpublish(const std::string &) {}
std::vector<std::string> publishedPorts() { return {}; }
}
