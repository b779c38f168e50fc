/*
 * Builds the drive's side of a Modbus RTU exchange on raw byte frames. answerRequest checks a
 * request's counts and lengths, reads or writes the DriveModel passed in, and returns either a
 * normal reply or one from exceptionReply. Both kinds end in appendCrc, which has to come last
 * because it covers the bytes already in the frame. No state is kept between requests.
 */
#include "sim/RtuReply.h"

#include "common/ModbusCrc.h"

namespace drivesim {

namespace {

uint16_t word(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

void putWord(std::vector<uint8_t> &out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v & 0xFF));
}

// The CRC goes out low byte first, the reverse of putWord's order for data words.
void appendCrc(std::vector<uint8_t> &frame)
{
    const uint16_t crc = modbuscrc::crc16(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
}

} // namespace

std::vector<uint8_t> exceptionReply(int station, int function, int code)
{
    std::vector<uint8_t> frame{static_cast<uint8_t>(station),
                               static_cast<uint8_t>(function | 0x80),
                               static_cast<uint8_t>(code)};
    appendCrc(frame);
    return frame;
}

// A write of two registers with function 16 has byte count 4 in req[6], so 9 + 4 = 13 bytes.
int requestFrameLength(const uint8_t *req)
{
    const int function = req[1];
    if (function <= 6)
        return 8;
    if (function == 15 || function == 16)
        return 9 + req[6];
    if (function == 22)
        return 10;
    if (function == 23)
        return 13 + req[10];
    return 4;
}

bool isBroadcast(const uint8_t *req, bool strict)
{
    return req[0] == 0 && (strict || req[1] != 3);
}

std::vector<uint8_t> answerRequest(DriveModel &model, const uint8_t *req, int length, int from,
                                   bool broadcast, DriveModel::Clock::time_point now,
                                   bool inputRegisters)
{
    const int function = req[1];
    auto refuse = [&](int code) {
        return broadcast ? std::vector<uint8_t>{} : exceptionReply(from, function, code);
    };
    std::vector<uint8_t> frame{static_cast<uint8_t>(from), static_cast<uint8_t>(function)};
    if ((function == 3 || (function == 4 && inputRegisters)) && length == 8) {
        const uint16_t first = word(req + 2), count = word(req + 4);
        if (broadcast)
            return {}; // nothing to carry out, and nobody answers
        // 125 registers make 250 data bytes, which still fits the one-byte count.
        if (count < 1 || count > 125)
            return refuse(3);
        // Summed in 32 bits: first 0xFFFF with count 1 gives exactly 0x10000 and passes, count 2
        // is refused.
        if (uint32_t(first) + count > 0x10000)
            return refuse(2);
        frame.push_back(static_cast<uint8_t>(2 * count));
        // The counter is wider than an address, as a 16-bit one would wrap before reaching an end
        // of 0x10000.
        for (uint32_t a = first; a < uint32_t(first) + count; ++a)
            putWord(frame, model.read(static_cast<uint16_t>(a), now));
    } else if (function == 6 && length == 8) {
        const uint16_t address = word(req + 2);
        const uint16_t value = word(req + 4);
        if (const int refusal = model.writeRefusal(address, &value, 1))
            return refuse(refusal);
        model.write(address, value, now);
        frame.insert(frame.end(), req + 2, req + 6);
    } else if (function == 16 && length >= 11) {
        const uint16_t first = word(req + 2), count = word(req + 4);
        // Count, byte count and frame length must agree before the values are read, which keeps
        // the loop below inside the request.
        if (count < 1 || count > 123 || req[6] != 2 * count || length != 9 + 2 * count)
            return refuse(3);
        std::vector<uint16_t> values(count);
        for (int i = 0; i < count; ++i)
            values[std::size_t(i)] = word(req + 7 + 2 * i);
        // The whole block is judged before the first write, so a refused request changes no
        // register.
        if (const int refusal = model.writeRefusal(first, values.data(), count))
            return refuse(refusal);
        for (int i = 0; i < count; ++i)
            model.write(static_cast<uint16_t>(first + i), values[std::size_t(i)], now);
        frame.insert(frame.end(), req + 2, req + 6);
    } else {
        // A known function whose frame length does not fit ends here too.
        return refuse(1);
    }
    if (broadcast)
        return {};
    appendCrc(frame);
    return frame;
}

} // namespace drivesim
