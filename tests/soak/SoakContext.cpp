/*
 * Keeps a copy of the drive's registers to compare with the live ones later. takeAll() fills it
 * with the watched registers, and check() goes through only what the copy holds, so before
 * anything is taken it has nothing to report.
 */
#include "SoakContext.h"

#include <QtTest>

namespace {
// The parameters below the monitor block, and the trial run's position
// increment pair. The trial run register 53 changes with every start.
constexpr int kParamEnd = 140;
constexpr int kRunRegister = 53;
} // namespace

bool DriveShadow::watched(int address)
{
    return (address >= 0 && address < kParamEnd && address != kRunRegister) || address == 330 ||
           address == 331;
}

void DriveShadow::takeAll(const drivesim::DriveSim &drive)
{
    // The bound only has to lie above 331, the highest watched address.
    for (int a = 0; a < 400; ++a)
        if (watched(a))
            m_values[a] = std::int16_t(drive.registerValue(std::uint16_t(a)));
}

void DriveShadow::check(const drivesim::DriveSim &drive, SoakTally &tally) const
{
    for (auto it = m_values.begin(); it != m_values.end(); ++it) {
        // Read as signed 16 bit, the way the copy is stored: a register holding 65535 is -1 on
        // both sides.
        const auto held = std::int16_t(drive.registerValue(std::uint16_t(it.key())));
        const QString where = QStringLiteral("drive register %1").arg(it.key());
        if (held == it.value())
            tally.fine(where);
        else
            tally.wrong(where, QString::number(held),
                        QStringLiteral("the drive holds %1, meant to hold %2").arg(held).arg(it.value()));
    }
}

bool SoakContext::waitFor(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    return QTest::qWaitFor(done, int(limit.count()));
}
