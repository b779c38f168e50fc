/*
 * Wraps link exchanges in lambdas and passes them to one template, so reads and parameter writes
 * share the same second attempt while command words go straight to the link. The single-register
 * read builds on the block read, which builds on the frame read, so the retry sits at the lowest
 * step only and is not nested.
 */
#include "linkport/LinkRetry.h"

namespace linkretry {

namespace {

// Runs the exchange, and once more when its first failure was the line's.
template <typename Fn>
auto retriedOnce(Fn exchange) -> decltype(exchange())
{
    try {
        return exchange();
    } catch (const CLinkError &e) {
        if (!worthRetrying(e))
            throw;
    }
    // Stands outside the try block, so a failure here reaches the caller whatever its kind; there
    // is no third attempt.
    return exchange();
}

} // namespace

bool worthRetrying(const CLinkError &e)
{
    // The final kinds are spelled out rather than put under a default label, so a compiler's
    // switch warning can report a kind not yet sorted; such a kind ends in the false below.
    switch (e.kind()) {
    case LinkErrorKind::Timeout:
    case LinkErrorKind::BadCrc:
    case LinkErrorKind::BadFrame:
    case LinkErrorKind::WrongAddress:
        return true;
    case LinkErrorKind::PortClosed:
    case LinkErrorKind::Exception:
    case LinkErrorKind::Io:
    case LinkErrorKind::BadRequest:
        break;
    }
    return false;
}

int16_t readValue(CLinkport &link, uint8_t device, uint16_t reg)
{
    return readValues(link, device, reg, 1)[0];
}

std::vector<uint8_t> batchRead(CLinkport &link, uint8_t device, uint16_t first, uint16_t count)
{
    return retriedOnce([&] { return link.BatchRead(device, first, count); });
}

std::vector<int16_t> readValues(CLinkport &link, uint8_t device, uint16_t first, uint16_t count)
{
    // BatchRead hands back only a checked reply of 2 * count + 5 bytes.
    const std::vector<uint8_t> reply = batchRead(link, device, first, count);
    std::vector<int16_t> values(count);
    // Data starts at byte 3, after station, function and byte count: 0xFF 0x38 makes 65336, which
    // the cast turns into -200.
    for (std::size_t i = 0; i < count; ++i)
        values[i] = static_cast<int16_t>(reply[3 + 2 * i] << 8 | reply[4 + 2 * i]);
    return values;
}

void writeValue(CLinkport &link, uint8_t device, uint16_t reg, int16_t value)
{
    retriedOnce([&] { link.WriteRegister(device, reg, value); });
}

void writeRegisters(CLinkport &link, uint8_t device, uint16_t first, uint16_t count,
                    const std::vector<uint8_t> &bytes)
{
    retriedOnce([&] { link.WriteRegisters(device, first, count, bytes); });
}

void writeCommand(CLinkport &link, uint8_t device, uint16_t reg, int16_t value)
{
    link.WriteRegister(device, reg, value);
}

} // namespace linkretry
