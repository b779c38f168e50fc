#pragma once
// What axtune-cli capture is asked for: the channels, the interval, the file,
// the motion registers given and whether the motor may go on turning, read
// from the command line, and the rule that a move without end is asked for
// by name.

#include "cli/DriveLink.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace cli {

// A motion register of the trial move and the option that sets it.
struct MoveRegister
{
    const char *option;
    std::uint16_t reg;
};

// One capture as the command line asks for it.
struct CaptureRequest
{
    DriveOptions drive;
    QString outPath;
    int interval = 100;
    int waitSeconds = 120;
    std::array<QString, 4> names;
    std::array<std::uint16_t, 4> types{};
    int channels = 0;
    std::vector<std::pair<const MoveRegister *, std::int16_t>> move; // the motion registers given
    bool keepRunning = false;

    int device() const { return drive.devices[0]; }
    std::optional<std::int16_t> moveValue(std::uint16_t reg) const
    {
        for (const auto &[m, value] : move)
            if (m->reg == reg)
                return value;
        return std::nullopt;
    }
};

// The signals a channel takes by an English name, in the trial run's order:
// motor-position for 电机位置, actual-speed for 瞬时转速, ...
QStringList englishSignalNames();
// A signal named either way, as the trial run lists it (电机位置); a name of
// neither list is returned as it is.
QString signalName(const QString &given);

// Reads the command line; throws UsageError.
CaptureRequest parseCaptureRequest(const QStringList &args);

// A trial move of 0 revolutions and 0 pulses runs at speed until it is
// stopped, as the trial run window takes it: a capture of it ends with the
// motor stopped only because the command stops it, so it is refused
// (UsageError) unless --keep-running asks for it. The registers not given
// are read from the drive.
void refuseEndlessMove(DriveLink &link, const CaptureRequest &r);

} // namespace cli
