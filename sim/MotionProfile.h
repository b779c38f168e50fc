#pragma once
// The trial move the simulated motor makes: a speed trapezoid from the drive's
// motion registers, and the signals the drive records or monitors along it.

#include <cstdint>

namespace drivesim {

struct MoveSettings {
    int travelPulses = 0;   // 0: run at speed until stopped
    double speedRpm = 0.0;
    double accelMs = 100.0; // time from standstill to speed
    double decelMs = 100.0;
};

// Signal numbers of the channel signal list (1..11).
enum Signal : int {
    MotorPosition = 1, PositionCommand, FollowingError, SpeedCommand, CurrentA, CurrentB,
    CurrentC, TorqueCommand, ActualTorque, AbsolutePosition, ActualSpeed
};

class MotionProfile {
public:
    static constexpr int kPulsesPerRev = 10000;

    explicit MotionProfile(const MoveSettings &move);
    // Commanded speed (rpm) and position (pulses) t seconds after the start.
    double speedRpm(double t) const;
    double positionPulses(double t) const;
    double accelRpmPerS(double t) const;
    // One sample of a signal: integer signals as int32, the others as the bit
    // pattern of an IEEE-754 single float. Unknown signals read 0.
    std::uint32_t sample(int signal, double t) const;
    // The same value as a number, for the monitor registers.
    double value(int signal, double t) const;
    static bool isInteger(int signal);

private:
    MoveSettings m_move;
    double m_tAccel = 0, m_tCruise = 0, m_tDecel = 0, m_peakRpm = 0;
};

} // namespace drivesim
