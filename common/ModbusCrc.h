#pragma once
// CRC-16 of a Modbus RTU frame (polynomial 0xA001, reflected, start 0xFFFF).
// The CRC travels low byte first, after the frame's other bytes.

#include <cstddef>
#include <cstdint>

namespace modbuscrc {

inline std::uint16_t crc16(const std::uint8_t *data, std::size_t length)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

// True when the last two bytes of the frame are the CRC of the bytes before.
inline bool frameCrcOk(const std::uint8_t *frame, std::size_t length)
{
    if (length < 3)
        return false;
    const std::uint16_t crc = crc16(frame, length - 2);
    return frame[length - 2] == (crc & 0xFF) && frame[length - 1] == (crc >> 8);
}

} // namespace modbuscrc
