// A 32-bit drive value from a raw two-register reply, on arbitrary replies:
// a reply shorter than the 9 bytes of that frame gives no value; a longer
// one gives register address + 1 as the high half and register address as
// the low half, each register high byte first. Encoding that value gives
// back the reply's four data bytes.
#include "trial/LongRegister.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::vector<std::uint8_t> reply(data, data + size);
    std::int32_t value = 12345;
    const bool ok = longregister::decode(reply, &value);
    if (ok != (size >= 9) || (!ok && value != 12345)) {
        std::fprintf(stderr, "fuzz_longregister: a reply of %zu bytes %s\n", size,
                     ok ? "gave a value" : "gave none, or changed the value");
        std::abort();
    }
    if (!ok)
        return 0;
    const std::uint32_t want = std::uint32_t(data[5]) << 24 | std::uint32_t(data[6]) << 16 |
                               std::uint32_t(data[3]) << 8 | data[4];
    if (std::uint32_t(value) != want ||
        longregister::encode(value) != std::vector<std::uint8_t>(data + 3, data + 7)) {
        std::fprintf(stderr, "fuzz_longregister: wrong halves\n");
        std::abort();
    }
    return 0;
}
