/*
 * Decides which requests a cued fault watches, damages replies on purpose, and parses the trigger
 * text that describes a fault. Matching looks at a single request and keeps no count, so the nth
 * field is filled in by the parser but has to be applied by the caller.
 */
#include "sim/NamedFaults.h"

#include "common/ModbusCrc.h"

#include <cctype>

namespace drivesim {

namespace {

uint16_t word(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Digits only, no sign, no blanks, at most max.
bool wholeNumber(const std::string &s, uint64_t max, uint64_t &out)
{
    if (s.empty() || s.size() > 20)
        return false;
    out = 0;
    for (const char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tested before multiplying so that nothing overflows. With max 255 and out 25, a digit 5
        // passes (25 > 25 is false) while a 6 is refused (25 > 24). Needs max to be at least 9.
        if (out > (max - digit) / 10)
            return false;
        out = out * 10 + digit;
    }
    return true;
}

} // namespace

bool faultMatches(const NamedFault &fault, const uint8_t *req, int length)
{
    const int function = length >= 2 ? req[1] : 0;
    const bool reads = function == 3, writes = function == 6 || function == 16;
    if (fault.access == NamedFault::Access::Read && !reads)
        return false;
    if (fault.access == NamedFault::Access::Write && !writes)
        return false;
    if (fault.reg < 0)
        return true;
    // Other functions have no register range to compare, and the count is read from bytes 4 and 5.
    if (!(reads || writes) || length < 6)
        return false;
    const uint32_t first = word(req + 2);
    // A single write carries its value where the others carry a count. The 32-bit sum cannot wrap
    // at register 65535, and a count of 0 matches no register.
    const uint32_t count = function == 6 ? 1 : word(req + 4);
    const auto r = static_cast<uint32_t>(fault.reg);
    return r >= first && r < first + count;
}

void malformReply(std::vector<uint8_t> &frame, NamedFault::Kind kind)
{
    // Five bytes is an exception reply: station, function, code and CRC.
    if (frame.size() < 5)
        return;
    const bool exception = frame[1] & 0x80;
    frame.resize(frame.size() - 2); // the CRC, put back below
    if (kind == NamedFault::Kind::ShortReply) {
        frame.resize(frame.size() - (exception ? 1 : 2));
    } else if (kind == NamedFault::Kind::WrongByteCount && !exception) {
        if (frame[1] == 3 && frame[2] >= 2) {
            // The count and the data shrink together, so a reply of two registers goes from 4
            // bytes to 2 and stays consistent in itself.
            frame[2] = static_cast<uint8_t>(frame[2] - 2); // one register fewer
            frame.resize(frame.size() - 2);
        } else if (frame[1] == 16 && frame.size() >= 6) {
            frame[5] -= 1; // the low byte of the count (1..123)
        } else if (frame[1] == 6 && frame.size() >= 6) {
            frame[3] += 1; // the address's low byte
        }
    }
    // Computed after the damage, so the CRC check passes and only the content is wrong; Modbus RTU
    // sends the low byte first.
    const uint16_t crc = modbuscrc::crc16(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
}

std::optional<NamedFault> parseFault(NamedFault::Kind kind, const std::string &text)
{
    NamedFault fault;
    fault.kind = kind;
    std::string rest = text;
    if (kind == NamedFault::Kind::Exception) {
        // The code is cut off first, so "read@160#2=4" leaves "read@160#2", which gives register
        // 160 and nth 2.
        const auto eq = rest.rfind('=');
        uint64_t code = 0;
        if (eq == std::string::npos || !wholeNumber(rest.substr(eq + 1), 255, code) || code == 0)
            return std::nullopt;
        fault.exceptionCode = static_cast<int>(code);
        rest.resize(eq);
    }
    const auto at = rest.find('@');
    if (at == std::string::npos) {
        uint64_t n = 0;
        // Zero is refused because nth 0 means every match.
        if (!wholeNumber(rest, UINT64_MAX, n) || n == 0)
            return std::nullopt;
        fault.nth = n;
        return fault;
    }
    const std::string access = rest.substr(0, at);
    if (access == "read")
        fault.access = NamedFault::Access::Read;
    else if (access == "write")
        fault.access = NamedFault::Access::Write;
    else if (!access.empty())
        return std::nullopt;
    std::string reg = rest.substr(at + 1);
    if (const auto hash = reg.find('#'); hash != std::string::npos) {
        uint64_t n = 0;
        if (!wholeNumber(reg.substr(hash + 1), UINT64_MAX, n) || n == 0)
            return std::nullopt;
        fault.nth = n;
        reg.resize(hash);
    }
    uint64_t r = 0;
    if (!wholeNumber(reg, 65535, r))
        return std::nullopt;
    fault.reg = static_cast<int>(r);
    return fault;
}

} // namespace drivesim
