#pragma once
// Which register of the drive's monitor block (140..155, one block read)
// carries which signal, shared by the program and the drive simulator. A
// 32-bit value occupies two registers, the low half in the lower one. The
// wave monitor decodes the block into its ten slots (registers 140, 141/142,
// 143/144, 145/146, 147, 148, 151, 152, 152 again, 154/155); the B and C phase
// currents come from 149 and 150 beside them. Register 153 carries the DC bus
// voltage (V), which no channel shows.

#include "common/DriveRegisters.h"
#include "common/DriveSignals.h"

#include <cstdint>

namespace monitormap {

constexpr std::uint16_t kFirstRegister = drivereg::kMonitorFirst;
constexpr std::uint16_t kRegisterCount = drivereg::kMonitorCount;
constexpr std::uint16_t kBusVoltageRegister = drivereg::kBusVoltage;

struct Entry {
    int signal;            // drivesignal::Signal
    std::uint16_t address; // the register, or the low register of a pair
    bool wide;             // a signed 32-bit pair instead of one signed 16-bit register
    float scale;           // signal value = register value x scale
    int slot;              // slot 1..10 of the wave monitor's decode, 0: beside it
};

constexpr Entry kEntries[] = {
    {drivesignal::ActualSpeed, kFirstRegister, false, 1.0f, 1},
    {drivesignal::MotorPosition, kFirstRegister + 1, true, 1.0f, 2},
    {drivesignal::PositionCommand, kFirstRegister + 3, true, 1.0f, 3},
    {drivesignal::FollowingError, kFirstRegister + 5, true, 1.0f, 4},
    {drivesignal::SpeedCommand, kFirstRegister + 7, false, 1.0f, 5},
    {drivesignal::CurrentA, kFirstRegister + 8, false, 0.1f, 6},
    {drivesignal::CurrentB, kFirstRegister + 9, false, 0.1f, 0},
    {drivesignal::CurrentC, kFirstRegister + 10, false, 0.1f, 0},
    {drivesignal::TorqueCommand, kFirstRegister + 11, false, 1.0f, 7},
    {drivesignal::ActualTorque, kFirstRegister + 12, false, 1.0f, 8},
    {drivesignal::AbsolutePosition, kFirstRegister + 14, true, 1.0f, 10},
};

// The entry of a signal, or nullptr for a signal the block does not carry.
constexpr const Entry *entryFor(int signal)
{
    for (const Entry &e : kEntries)
        if (e.signal == signal)
            return &e;
    return nullptr;
}

} // namespace monitormap
