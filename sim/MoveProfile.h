#pragma once
// The trial move's command as the drive runs it: the speed trapezoid of the
// trial move's model (common/TrialMove.h) from the drive's motion registers,
// in command pulses relative to where the move starts, and the stop ramp that
// ends a move early.

#include "common/TrialMove.h"

namespace drivesim {

using MoveSettings = tuning::TrialMove;

class MoveProfile {
public:
    static constexpr double kPulsesPerRev = tuning::kPulsesPerRev;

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
