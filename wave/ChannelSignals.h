#pragma once
// The drive signals a plot channel can show, shared by the wave monitor, the
// trial run and the wave file. Each name carries its signal type code,
// class x 256 + signal number: class 1 signals are sampled as signed 32-bit
// integers, class 2 signals as single-precision floats. Code 0 means the
// channel shows no signal.

#include "common/DriveSignals.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace channelsignals {

struct ChannelSignal {
    // UTF-8: the name wave files, settings and the command line use; the
    // windows show it translated (shownName).
    const char *name;
    std::uint16_t code;
};

// Type code of a drive signal: its class (1 integer, 2 float) x 256 + number.
constexpr std::uint16_t codeOf(int signal)
{
    return static_cast<std::uint16_t>((drivesignal::recordedAsInteger(signal) ? 0x100 : 0x200) | signal);
}

constexpr int kSignalEntries = 12;

// The entries in the order the dialog templates list them; entry 0 selects
// no signal.
inline constexpr std::array<ChannelSignal, kSignalEntries> kSignals = {{
    {QT_TRANSLATE_NOOP("ChannelSignals", "<==不选==>"), 0x0000},
    {QT_TRANSLATE_NOOP("ChannelSignals", "电机位置"), codeOf(drivesignal::MotorPosition)},
    {QT_TRANSLATE_NOOP("ChannelSignals", "位置指令"), codeOf(drivesignal::PositionCommand)},
    {QT_TRANSLATE_NOOP("ChannelSignals", "跟随误差"), codeOf(drivesignal::FollowingError)},
    {QT_TRANSLATE_NOOP("ChannelSignals", "速度指令"), codeOf(drivesignal::SpeedCommand)},
    {QT_TRANSLATE_NOOP("ChannelSignals", "A电流"), codeOf(drivesignal::CurrentA)},
    {QT_TRANSLATE_NOOP("ChannelSignals", "B电流"), codeOf(drivesignal::CurrentB)},
    {QT_TRANSLATE_NOOP("ChannelSignals", "C电流"), codeOf(drivesignal::CurrentC)},
    {QT_TRANSLATE_NOOP("ChannelSignals", "转矩指令"), codeOf(drivesignal::TorqueCommand)},
    {QT_TRANSLATE_NOOP("ChannelSignals", "当前转矩"), codeOf(drivesignal::ActualTorque)},
    {QT_TRANSLATE_NOOP("ChannelSignals", "电机绝对位置"), codeOf(drivesignal::AbsolutePosition)},
    {QT_TRANSLATE_NOOP("ChannelSignals", "瞬时转速"), codeOf(drivesignal::ActualSpeed)},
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
// A name as the windows show it, in their language; the name itself when
// it is no signal's.
QString shownName(const QString &name);
// The code of a name by exact comparison; any other text gives 0.
std::uint16_t typeCode(const QString &name);

} // namespace channelsignals
