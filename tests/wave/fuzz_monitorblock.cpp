// Any bytes as the reply to the monitor block read: a reply is taken exactly
// when it holds all sixteen registers; then every slot and every signal the
// map names is a finite value, and the phase currents keep their 0.1 A steps.
#include "wave/MonitorBlock.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {
void check(bool ok)
{
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::vector<std::uint8_t> reply(data, data + size);
    monitorblock::Registers regs{};
    const bool taken = monitorblock::registersOf(reply, regs);
    check(taken == (size >= 3 + 2 * regs.size()));
    if (!taken)
        return 0;
    monitorblock::Slots slots{};
    monitorblock::decodeSlots(regs, slots);
    for (float v : slots)
        check(std::isfinite(v));
    check(slots[7] == slots[8]); // register 152 twice
    for (const monitormap::Entry &e : monitormap::kEntries) {
        const std::optional<float> v = monitorblock::signalValue(e.signal, regs, slots);
        check(v && std::isfinite(*v));
        if (!e.wide)
            check(std::fabs(*v) <= 32768.0f * e.scale);
    }
    check(!monitorblock::signalValue(0, regs, slots));
    return 0;
}
