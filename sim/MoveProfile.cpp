/*
 * Turns a planned trial move into command position and speed over time. The constructor takes
 * peak, direction and segment lengths from tuning::planMove(); the planned curves are unsigned,
 * and speed() and position() apply the direction. Once stopAt() has been called, times after the
 * stop follow a ramp from the frozen speed and position instead of the plan.
 */
#include "sim/MoveProfile.h"

#include <algorithm>
#include <cmath>

namespace drivesim {

MoveProfile::MoveProfile(const MoveSettings &move)
{
    const tuning::MovePlan plan = tuning::planMove(move);
    if (!plan.moves)
        return; // stands, and has finished at once
    m_dir = plan.direction;
    m_peak = plan.peakSpeed;
    m_decelRate = plan.decelRate;
    m_tAccel = plan.accelEnd;
    m_endless = plan.end == tuning::MovePlan::kNever;
    if (m_endless)
        return;
    m_tCruise = plan.decelStart - plan.accelEnd;
    m_tDecel = plan.end - plan.decelStart;
}

double MoveProfile::plannedSpeed(double t) const
{
    if (t <= 0)
        return 0;
    if (t < m_tAccel)
        return m_peak * t / m_tAccel;
    if (m_endless)
        return m_peak;
    t -= m_tAccel;
    if (t < m_tCruise)
        return m_peak;
    t -= m_tCruise;
    if (t < m_tDecel)
        return m_peak * (1 - t / m_tDecel);
    return 0;
}

double MoveProfile::plannedPosition(double t) const
{
    if (t <= 0)
        return 0;
    if (t < m_tAccel)
        return m_peak * t * t / (2 * m_tAccel);
    double p = m_peak * m_tAccel / 2;
    t -= m_tAccel;
    if (m_endless)
        return p + m_peak * t;
    if (t < m_tCruise)
        return p + m_peak * t;
    p += m_peak * m_tCruise;
    t -= m_tCruise;
    if (t < m_tDecel)
        return p + m_peak * (t - t * t / (2 * m_tDecel));
    return p + m_peak * m_tDecel / 2;
}

double MoveProfile::speed(double t) const
{
    if (!m_stopping || t <= m_tStop)
        return m_dir * plannedSpeed(t);
    const double v = m_vStop - m_decelRate * (t - m_tStop);
    return m_dir * std::max(0.0, v);
}

double MoveProfile::position(double t) const
{
    if (!m_stopping || t <= m_tStop)
        return m_dir * plannedPosition(t);
    const double rampEnd = m_decelRate > 0 ? m_vStop / m_decelRate : 0;
    // Time is held at the ramp's end, since the parabola would run backwards beyond it. From
    // 100000 pulses/s at 1000000 pulses/s^2 the ramp lasts 0.1 s and adds 5000 pulses.
    const double s = std::min(t - m_tStop, rampEnd);
    return m_dir * (m_pStop + m_vStop * s - m_decelRate * s * s / 2);
}

bool MoveProfile::finished(double t) const
{
    if (m_stopping)
        return t >= m_tStop && (m_decelRate <= 0 || t - m_tStop >= m_vStop / m_decelRate);
    return !m_endless && t >= m_tAccel + m_tCruise + m_tDecel;
}

void MoveProfile::stopAt(double t)
{
    // A second stop must not restart the ramp, so the first one stands.
    if (m_stopping)
        return;
    // Read while m_stopping is still false, so both come from the plan; fabs drops the direction,
    // which is applied again on reading.
    m_vStop = std::fabs(speed(t));
    m_pStop = std::fabs(position(t));
    m_tStop = t;
    m_stopping = true;
}

} // namespace drivesim
