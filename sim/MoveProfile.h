#pragma once
// The trial move's command: a speed trapezoid from the drive's motion
// registers, in command pulses relative to where the move starts, and the stop
// ramp that ends a move early.

namespace drivesim {

struct MoveSettings {
    double travelPulses = 0; // signed; 0: run at speed until stopped
    double speedRpm = 0;     // command revolutions (of kPulsesPerRev pulses) per minute
    // Ramp times as the drive's parameters give them: from standstill to
    // 1000 rpm and from 1000 rpm to standstill; other speeds take as much
    // longer or shorter.
    double accelMs = 100;
    double decelMs = 100;
};

class MoveProfile {
public:
    static constexpr double kPulsesPerRev = 10000;

    explicit MoveProfile(const MoveSettings &move);

    // Command position (pulses) and speed (pulses/s) t seconds after the start.
    double position(double t) const;
    double speed(double t) const;
    // True once the command has come to its end and stands still.
    bool finished(double t) const;
    // From t on, ramp the speed down to standstill at the deceleration rate.
    void stopAt(double t);

private:
    double plannedPosition(double t) const;
    double plannedSpeed(double t) const;

    double m_dir = 1;      // +1 or -1
    double m_peak = 0;     // peak speed reached, pulses/s (>= 0)
    double m_tAccel = 0, m_tCruise = 0, m_tDecel = 0; // seconds
    double m_decelRate = 0; // pulses/s^2
    bool m_endless = false;
    // The stop ramp: from m_tStop on, at m_vStop and m_pStop.
    bool m_stopping = false;
    double m_tStop = 0, m_vStop = 0, m_pStop = 0;
};

} // namespace drivesim
