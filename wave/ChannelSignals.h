#pragma once
// The drive signals a plot channel can show, shared by the wave monitor, the
// trial run and the wave file. Each name carries its signal type code,
// class x 256 + signal number: class 1 signals are sampled as signed 32-bit
// integers, class 2 signals as single-precision floats. Code 0 means the
// channel shows no signal.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace channelsignals {

struct ChannelSignal {
    const char16_t *name;
    std::uint16_t code;
};

constexpr int kSignalEntries = 12;

// The entries in the order the dialog templates list them; entry 0 selects
// no signal.
inline constexpr std::array<ChannelSignal, kSignalEntries> kSignals = {{
    {u"<==不选==>", 0x0000},
    {u"电机位置", 0x0101},
    {u"位置指令", 0x0102},
    {u"跟随误差", 0x0103},
    {u"速度指令", 0x0204},
    {u"A电流", 0x0205},
    {u"B电流", 0x0206},
    {u"C电流", 0x0207},
    {u"转矩指令", 0x0208},
    {u"当前转矩", 0x0209},
    {u"电机绝对位置", 0x010A},
    {u"瞬时转速", 0x020B},
}};

constexpr int signalClass(std::uint16_t code) { return code >> 8; }
constexpr int signalNumber(std::uint16_t code) { return code & 0xFF; }
// Class 1: the drive samples the signal as a signed 32-bit integer.
constexpr bool sampledAsInteger(std::uint16_t code) { return signalClass(code) == 1; }

// The names in template order.
QStringList templateNames();
// The names as a sorted list shows them, in the platform's collation for
// Chinese (ICU's zh_CN: punctuation, then Han characters in pinyin order,
// then Latin letters). Every window's sorted signal list uses this order.
QStringList sortedNames();
// The code of a name by exact comparison; any other text gives 0.
std::uint16_t typeCode(const QString &name);

} // namespace channelsignals
