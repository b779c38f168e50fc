#pragma once
// Which register of the drive's monitor block (140..155, one block read)
// carries which signal, shared by the program and the drive simulator. A
// 32-bit value occupies two registers, the low half in the lower one. The
// wave monitor decodes the block into its ten slots (registers 140, 141/142,
// 143/144, 145/146, 147, 148, 151, 152, 152 again, 154/155); the B and C phase
// currents come from 149 and 150 beside them. Register 153 carries the DC bus
// voltage (V), which no channel shows.

#include "common/DriveSignals.h"

#include <cstdint>

namespace monitormap {

constexpr std::uint16_t kFirstRegister = 140;
constexpr std::uint16_t kRegisterCount = 16;
constexpr std::uint16_t kBusVoltageRegister = 153;

struct Entry {
    int signal;            // drivesignal::Signal
    std::uint16_t address; // the register, or the low register of a pair
    bool wide;             // a signed 32-bit pair instead of one signed 16-bit register
    float scale;           // signal value = register value x scale
    int slot;              // slot 1..10 of the wave monitor's decode, 0: beside it
};

constexpr Entry kEntries[] = {
    {drivesignal::ActualSpeed, 140, false, 1.0f, 1},
    {drivesignal::MotorPosition, 141, true, 1.0f, 2},
    {drivesignal::PositionCommand, 143, true, 1.0f, 3},
    {drivesignal::FollowingError, 145, true, 1.0f, 4},
    {drivesignal::SpeedCommand, 147, false, 1.0f, 5},
    {drivesignal::CurrentA, 148, false, 0.1f, 6},
    {drivesignal::CurrentB, 149, false, 0.1f, 0},
    {drivesignal::CurrentC, 150, false, 0.1f, 0},
    {drivesignal::TorqueCommand, 151, false, 1.0f, 7},
    {drivesignal::ActualTorque, 152, false, 1.0f, 8},
    {drivesignal::AbsolutePosition, 154, true, 1.0f, 10},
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
