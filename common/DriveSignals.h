#pragma once
// The drive's signal numbers: what the capture set-up registers (9802..9805)
// select and what the monitor block carries. The program's channel signal
// list gives each its name and its class (type code = class x 256 + number).

namespace drivesignal {

enum Signal : int {
    None = 0,
    MotorPosition = 1,    // encoder counts
    PositionCommand = 2,  // counts, after the electronic gear
    FollowingError = 3,   // position command - motor position, counts
    SpeedCommand = 4,     // speed loop reference, rpm
    CurrentA = 5,         // phase currents, A
    CurrentB = 6,
    CurrentC = 7,
    TorqueCommand = 8,    // % of rated torque
    ActualTorque = 9,     // % of rated torque
    AbsolutePosition = 10, // counts of the absolute encoder
    ActualSpeed = 11,     // rpm
};

constexpr int kSignalCount = 11;

// The drive records positions as signed 32-bit integers (class 1) and every
// other signal as an IEEE-754 single float (class 2).
constexpr bool recordedAsInteger(int signal)
{
    return signal == MotorPosition || signal == PositionCommand || signal == FollowingError ||
           signal == AbsolutePosition;
}

} // namespace drivesignal
