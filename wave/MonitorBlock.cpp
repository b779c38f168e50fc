/*
 * Turns a raw register reply into float values in two steps: registersOf unpacks the bytes into
 * signed 16-bit registers, then decodeSlots computes the ten slots from them. signalValue reads
 * from both results, so decodeSlots has to run on the same registers first.
 */
#include "wave/MonitorBlock.h"

namespace monitorblock {
namespace {

constexpr int kFirst = monitormap::kFirstRegister;

// The register of a signal the block carries.
constexpr int at(int signal) { return monitormap::entryFor(signal)->address; }

float reg16(const Registers &r, int address) { return float(r[address - kFirst]); }

// A signed 32-bit value: low half in the lower register.
float reg32(const Registers &r, int address)
{
    // The unsigned casts keep a negative low half from sign-extending over the high one: low
    // 0xFFFE with high 0xFFFF gives -2.
    const std::uint32_t low = std::uint16_t(r[address - kFirst]);
    const std::uint32_t high = std::uint16_t(r[address + 1 - kFirst]);
    return float(static_cast<std::int32_t>((high << 16) | low));
}

} // namespace

bool registersOf(const std::vector<std::uint8_t> &reply, Registers &out)
{
    // Bytes beyond the last register are ignored; a short reply leaves out untouched.
    if (reply.size() < 3 + 2 * out.size())
        return false;
    for (size_t k = 0; k < out.size(); ++k)
        out[k] = static_cast<std::int16_t>((reply[3 + 2 * k] << 8) | reply[4 + 2 * k]);
    return true;
}

void decodeSlots(const Registers &r, Slots &out)
{
    using namespace drivesignal;
    out[0] = reg16(r, at(ActualSpeed));
    out[1] = reg32(r, at(MotorPosition));
    out[2] = reg32(r, at(PositionCommand));
    out[3] = reg32(r, at(FollowingError));
    out[4] = reg16(r, at(SpeedCommand));
    out[5] = float(r[at(CurrentA) - kFirst]) * 0.1f;
    out[6] = reg16(r, at(TorqueCommand));
    out[7] = reg16(r, at(ActualTorque));
    out[8] = reg16(r, at(ActualTorque)); // the same register again
    out[9] = reg32(r, at(AbsolutePosition));
}

std::optional<float> signalValue(int signal, const Registers &regs, const Slots &slots)
{
    const monitormap::Entry *e = monitormap::entryFor(signal);
    if (!e)
        return std::nullopt;
    // Slot values are returned as decoded, without the map's scale; an entry whose slot lies
    // outside 1..10 is read from its registers.
    if (e->slot >= 1 && e->slot <= kSlots)
        return slots[size_t(e->slot - 1)];
    const float raw = e->wide ? reg32(regs, e->address) : reg16(regs, e->address);
    return raw * e->scale;
}

} // namespace monitorblock
