/*
 * Turns the textual port and line settings into one LinkSettings value, trusting no field until it
 * has passed its check. The checks form a single else-if chain, so the first bad field gives the
 * problem text and later fields stay at their defaults. Parity comes last because its branches are
 * what mark the settings valid.
 */
#include "linkport/LinkSettings.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace linkport {

namespace {

std::string upper(const char *text)
{
    std::string s = text ? text : "";
    // The lambda takes unsigned char because toupper is undefined for negative values, which a
    // plain char above 127 may be.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    return s;
}

// Whole decimal number, nothing else around it.
bool parseNumber(const char *text, int &value)
{
    if (!text || !*text)
        return false;
    long v = 0;
    for (const char *p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        // The limit is tested after each digit, so v peaks at 100000009 and cannot overflow even a
        // 32-bit long. Signs and spaces fail the digit test; leading zeros pass, so "09600" gives
        // 9600.
        v = v * 10 + (*p - '0');
        if (v > 10000000)
            return false;
    }
    value = static_cast<int>(v);
    return true;
}

bool supportedBaud(int baud)
{
    static const int rates[] = {110,    300,    600,    1200,   2400,   4800,   9600,
                                19200,  38400,  57600,  115200, 230400, 460800, 500000,
                                576000, 921600, 1000000};
    return std::find(std::begin(rates), std::end(rates), baud) != std::end(rates);
}

std::string quoted(const char *what, const char *text)
{
    return std::string("unsupported ") + what + " \"" + (text ? text : "") + "\"";
}

} // namespace

std::string devicePath(const std::string &port)
{
    return port.find('/') == std::string::npos ? "/dev/" + port : port;
}

LinkSettings parseLinkSettings(const char *port, const char *baud, const char *dataBits,
                               const char *parity, const char *stopBits)
{
    LinkSettings s;
    s.port = port ? port : "";
    // The struct starts out valid, so this must be cleared before the chain; otherwise a rejected
    // field would still leave usable-looking settings.
    s.valid = false;
    const std::string par = upper(parity);
    if (s.port.empty())
        s.problem = "no serial port chosen";
    else if (!parseNumber(baud, s.baud) || !supportedBaud(s.baud))
        s.problem = quoted("baud rate", baud);
    else if (!parseNumber(dataBits, s.dataBits) || s.dataBits < 5 || s.dataBits > 8)
        s.problem = quoted("data bits", dataBits);
    else if (!parseNumber(stopBits, s.stopBits) || s.stopBits < 1 || s.stopBits > 2)
        s.problem = quoted("stop bits", stopBits);
    else if (par == "NONE" || par == "N")
        s.parity = 'N', s.valid = true;
    else if (par == "ODD" || par == "O")
        s.parity = 'O', s.valid = true;
    else if (par == "EVEN" || par == "E")
        s.parity = 'E', s.valid = true;
    else
        s.problem = quoted("parity", parity);

    // Only accepted settings get the path form: "COM1" becomes "/dev/COM1", while "/dev/ttyS0"
    // stays as it is.
    if (s.valid)
        s.port = devicePath(s.port);
    return s;
}

} // namespace linkport
