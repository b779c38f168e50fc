/*
 * Computes a move as a speed trapezoid in closed form. The constructor turns the settings into
 * ramp times, a cruise time and a peak speed; speed, position and acceleration at time t are then
 * read off those numbers segment by segment. value() derives the signals from these curves, and
 * sample() packs one into a 32-bit word. Queries change nothing, so times may be asked for in any
 * order.
 */
#include "sim/MotionProfile.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace drivesim {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kLagS = 0.002;          // following error ~ speed x this lag
constexpr double kPolePairs = 4.0;
constexpr double kRatedCurrentA = 2.5;
constexpr double kTorquePerAccel = 0.004; // % rated per rpm/s
constexpr std::int32_t kAbsoluteOffset = 1234567;
} // namespace

MotionProfile::MotionProfile(const MoveSettings &move) : m_move(move)
{
    const double v = std::max(0.0, move.speedRpm) / 60.0 * kPulsesPerRev; // pulses/s
    // The 1 ms floor keeps the divisions by ramp time finite when a setting is zero or negative.
    double ta = std::max(0.001, move.accelMs / 1000.0);
    double td = std::max(0.001, move.decelMs / 1000.0);
    m_peakRpm = std::max(0.0, move.speedRpm);
    if (move.travelPulses <= 0 || v <= 0) {
        m_tAccel = ta;
        m_tCruise = 1e9; // endless run
        m_tDecel = td;
        return;
    }
    const double travel = move.travelPulses;
    // Both ramps run at half the set speed on average: 600 rpm is 100000 pulses/s, so two 100 ms
    // ramps cover 10000 pulses.
    const double rampPulses = v * (ta + td) / 2.0;
    if (rampPulses <= travel) {
        m_tAccel = ta;
        m_tDecel = td;
        m_tCruise = (travel - rampPulses) / v;
    } else { // triangle: the motor never reaches the set speed
        // Scaling the times and the peak alike scales the distance by the square, hence the root.
        // If the ramps need 10000 pulses and the travel is 2500, the scale is 0.5: 600 rpm becomes
        // 300 and 100 ms ramps become 50 ms.
        const double scale = std::sqrt(travel / rampPulses);
        m_tAccel = ta * scale;
        m_tDecel = td * scale;
        m_tCruise = 0;
        m_peakRpm *= scale;
    }
}

double MotionProfile::speedRpm(double t) const
{
    if (t <= 0)
        return 0;
    if (t < m_tAccel)
        return m_peakRpm * t / m_tAccel;
    t -= m_tAccel;
    if (t < m_tCruise)
        return m_peakRpm;
    t -= m_tCruise;
    if (t < m_tDecel)
        return m_peakRpm * (1.0 - t / m_tDecel);
    return 0;
}

double MotionProfile::positionPulses(double t) const
{
    const double k = kPulsesPerRev / 60.0; // rpm -> pulses/s
    const double vp = m_peakRpm * k;
    if (t <= 0)
        return 0;
    if (t < m_tAccel)
        return vp * t * t / (2 * m_tAccel);
    double p = vp * m_tAccel / 2;
    t -= m_tAccel;
    if (t < m_tCruise)
        return p + vp * t;
    p += vp * m_tCruise;
    t -= m_tCruise;
    if (t < m_tDecel)
        return p + vp * (t - t * t / (2 * m_tDecel));
    return p + vp * m_tDecel / 2;
}

double MotionProfile::accelRpmPerS(double t) const
{
    if (t <= 0)
        return 0;
    if (t < m_tAccel)
        return m_peakRpm / m_tAccel;
    t -= m_tAccel;
    if (t < m_tCruise)
        return 0;
    t -= m_tCruise;
    if (t < m_tDecel)
        return -m_peakRpm / m_tDecel;
    return 0;
}

bool MotionProfile::isInteger(int signal)
{
    return signal == MotorPosition || signal == PositionCommand || signal == FollowingError ||
           signal == AbsolutePosition;
}

double MotionProfile::value(int signal, double t) const
{
    const double rpm = speedRpm(t);
    // The motor follows the commanded curve kLagS late, so at a steady 600 rpm the following error
    // is 200 pulses.
    const double lagged = speedRpm(t - kLagS);
    const double cmd = positionPulses(t);
    const double actual = positionPulses(t - kLagS);
    // The constant 3 applies only while the commanded speed is above zero. Reaching 600 rpm in 100
    // ms is 6000 rpm/s, which gives 24 + 3 = 27; braking at that rate gives -21.
    const double torque = kTorquePerAccel * accelRpmPerS(t) + (rpm > 0 ? 3.0 : 0.0);
    const double angle = 2 * kPi * kPolePairs * actual / kPulsesPerRev;
    const double amplitude = kRatedCurrentA * (0.2 + std::fabs(torque) / 100.0);
    switch (signal) {
    case MotorPosition: return std::round(actual);
    case PositionCommand: return std::round(cmd);
    case FollowingError: return std::round(cmd - actual);
    case SpeedCommand: return rpm;
    case CurrentA: return amplitude * std::sin(angle);
    case CurrentB: return amplitude * std::sin(angle - 2 * kPi / 3);
    case CurrentC: return amplitude * std::sin(angle + 2 * kPi / 3);
    case TorqueCommand: return torque;
    case ActualTorque: return 0.95 * torque + 0.3 * std::sin(angle * 6);
    case AbsolutePosition: return kAbsoluteOffset + std::round(actual);
    case ActualSpeed: return lagged + 0.5 * std::sin(angle * 6);
    default: return 0;
    }
}

std::uint32_t MotionProfile::sample(int signal, double t) const
{
    const double v = value(signal, t);
    // The step through int64 is needed because converting a double beyond the 32-bit range
    // straight to uint32 is undefined.
    if (isInteger(signal))
        return static_cast<std::uint32_t>(static_cast<std::int64_t>(v)); // wraps in 32 bits
    return std::bit_cast<std::uint32_t>(static_cast<float>(v));
}

} // namespace drivesim
