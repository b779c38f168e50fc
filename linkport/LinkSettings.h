#pragma once
// The port and line settings as ConfigCom takes them, checked once.

#include <string>

namespace linkport {

struct LinkSettings {
    std::string port = "/dev/COM1"; // what the settings make of "COM1"
    int baud = 9600;
    int dataBits = 8;
    char parity = 'N'; // 'N', 'O' or 'E'
    int stopBits = 1;
    bool valid = true;
    std::string problem; // why the settings are not valid
};

// port: a device path, or a name below /dev; parity NONE/ODD/EVEN or N/O/E
// in any letter case. Invalid settings say why in problem.
LinkSettings parseLinkSettings(const char *port, const char *baud, const char *dataBits,
                               const char *parity, const char *stopBits);

// A port name without a slash is taken below /dev.
std::string devicePath(const std::string &port);

} // namespace linkport
