/*
 * Converts between a signed 32-bit value and the word order of the drive's two registers, and
 * moves such values over the link. Failures of the link come back as return values, so callers
 * need not catch CLinkError.
 */
#include "trial/LongRegister.h"

#include "linkport/CLinkport.h"
#include "linkport/LinkRetry.h"

namespace longregister {

std::vector<std::uint8_t> encode(std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    // Low word first, high byte first within each word: 0x12345678 becomes 56 78 12 34.
    return {static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u),
            static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16)};
}

bool decode(const std::vector<std::uint8_t> &reply, std::int32_t *value)
{
    // address, function, byte count, 4 data bytes, 2 CRC bytes
    if (reply.size() < 9)
        return false;
    // Data starts at byte 3 with the low word; the bytes are widened to unsigned before shifting
    // so that a set top bit cannot overflow an int.
    const std::uint32_t u = std::uint32_t(reply[5]) << 24 | std::uint32_t(reply[6]) << 16 |
                            std::uint32_t(reply[3]) << 8 | std::uint32_t(reply[4]);
    *value = static_cast<std::int32_t>(u);
    return true;
}

std::optional<std::int32_t> ReadLong(CLinkport *link, std::uint8_t device, std::uint16_t address)
{
    if (!link)
        return std::nullopt;
    try {
        std::int32_t value = 0;
        if (decode(linkretry::batchRead(*link, device, address, 2), &value))
            return value;
    } catch (const CLinkError &) {
    }
    return std::nullopt;
}

std::int16_t WriteLong(CLinkport *link, std::uint8_t device, std::uint16_t address,
                       std::int32_t value)
{
    if (!link)
        return -1;
    try {
        // The count of 2 is in registers, matching the four bytes from encode.
        return link->BatchWrite(device, address, 2, encode(value));
    } catch (const CLinkError &) {
        return -1;
    }
}

} // namespace longregister
