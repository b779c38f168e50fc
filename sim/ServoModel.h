#pragma once
// The simulated servo: a cascade of position, speed and current loops driving
// a permanent-magnet motor with a load, stepped at the drive's control rate.
// The loops run every kTick (10 kHz), the current loop and the motor's
// electrical and mechanical equations twice per tick (20 kHz).
//
// Loop settings come from the drive's gain registers (ServoGains::fromRegisters
// gives their units); the model takes new settings at any time, as a drive
// takes a written gain at once. The torque command passes the drive's
// torque-command filter and its two notch filters, run at the control rate.
//
// The load (LoadSettings) is the machine the motor drives: by default a rigid
// load of three rotor inertias; with a resonance, a load on a shaft of finite
// stiffness and damping (a two-mass system), whose mode rings in the speed
// when the speed loop's gain is too high for it.

#include "dsp/Biquad.h"
#include "sim/MoveProfile.h"

#include <cstdint>
#include <optional>

namespace drivesim {

struct ServoGains {
    double positionGain = 40;       // 1/s                      (register 5)
    double positionFeedForward = 0; // share of the command speed, 0..1 (6, %)
    double gearNumerator = 1;       // motor counts per command pulse =
    double gearDenominator = 1;     //   numerator / denominator  (9, 10)
    // The speed loop's gain is set as a bandwidth for the inertia the drive
    // is told of (rotor x (1 + ratio)); a wrong ratio shifts the bandwidth
    // the motor and its load really get.
    double speedBandwidth = 942;    // rad/s                    (17, Hz)
    double inertiaRatio = 1;        // load / rotor inertia, as set (58, %)
    double speedIntegralTime = 0.02; // s, 0: none              (18, 0.1 ms)
    double speedFilterTime = 0.001; // s, 0: none               (19, 0.01 ms)
    double torqueFeedForward = 0;   // share of the command's acceleration torque (80, %)
    double torqueFilterTime = 0.0001; // s, 0: none             (50, 0.01 ms)
    double currentBandwidth = 5000; // rad/s                    (43, 10 Hz)
    double currentIntegralTime = 0.0012; // s, 0: none          (44, 0.01 ms)
    double forwardTorqueLimit = 2.5; // share of rated torque   (40, %)
    double reverseTorqueLimit = 2.5; //                          (41, %)
    // The notch filters of the torque command: frequency (Hz, 5000: off),
    // width 0..20 and depth 0..100 as dsp::Biquad::notch takes them.
    double notch1Hz = dsp::kNotchOffHz; //                       (52)
    int notch1Width = 2;  // fixed: the drive has no register for it
    int notch1Depth = 0;  //                                     (54)
    double notch2Hz = dsp::kNotchOffHz; //                       (55)
    int notch2Width = 2;  //                                     (56)
    int notch2Depth = 0;  //                                     (57)

    // The settings a register file holds (indexed by register address).
    static ServoGains fromRegisters(const std::uint16_t *regs);
};

// The machine on the motor's shaft. Only the simulator knows these values:
// the drive and the program see them as physics alone.
struct LoadSettings {
    // The load's inertia as a share of the rotor's (the true one; the drive's
    // register 58 is what it is told). 0: the bare motor.
    double inertiaRatio = 3;
    // Resonance of motor and load on their shaft, Hz: the frequency where the
    // motor's speed response to torque peaks (the pole pair of the two-mass
    // system), fr = sqrt(K (1/Jm + 1/Jl)) / 2 pi for shaft stiffness K, rotor
    // inertia Jm and load inertia Jl. Its anti-resonance (the dip just below,
    // where the load holds the motor still) lies at fr / sqrt(1 + ratio).
    // 0, or no load: a rigid shaft.
    double resonanceHz = 0;
    // Damping ratio of the shaft's mode (the shaft's damping from it).
    double resonanceDamping = 0.05;
    // Coulomb friction at the motor, N m (it builds up over 0.5 rad/s); the
    // viscous part stays 2e-4 N m s/rad.
    double coulombFriction = 0.1;

    bool rigid() const { return !(resonanceHz > 0) || !(inertiaRatio > 0); }
    // The shaft's stiffness (N m/rad) and damping (N m s/rad) the resonance
    // and its damping ratio give for a rotor of inertia rotorInertia.
    double stiffness(double rotorInertia) const;
    double damping(double rotorInertia) const;
};

class ServoModel {
public:
    static constexpr double kTick = 100e-6;        // control period, s
    static constexpr double kCountsPerRev = 10000; // encoder counts per motor revolution
    // Beyond this following error (counts) the drive trips.
    static constexpr double kFollowingErrorLimit = 5 * kCountsPerRev;
    // The motor on the simulated drive, by its type code (P0-01): its rated
    // torque, rotor inertia and torque constant are the drive database's
    // MotorData row of that code.
    static constexpr int kMotorCode = 108;
    static double rotorInertia(); // kg m^2

    ServoModel();

    // New gains act from the next control period; a filter whose setting
    // changed is redesigned keeping what it has seen.
    void setGains(const ServoGains &gains);
    const ServoGains &gains() const { return m_gains; }
    // A new load (best set at rest: the shaft starts unstrained).
    void setLoad(const LoadSettings &load);
    const LoadSettings &load() const { return m_load; }

    // A move of the command from where it stands; the servo is on from now.
    // A move under way goes on unchanged (true); one ramping down to a stop
    // gives way to the new one. False, and nothing moves, while a trip holds
    // the servo off.
    bool startMove(const MoveSettings &move);
    // Ramps a move down; the servo turns off at standstill unless held on.
    void stop();
    // Forced enable: the servo holds its position without a move.
    void setHeld(bool held) { m_held = held; }
    bool servoOn() const { return m_on; }
    // A trial move's command is under way.
    bool moving() const;

    // Advances by whole control periods.
    void step(std::int64_t ticks = 1);
    // True when nothing would change by stepping: no move, motor at rest.
    bool atRest() const;
    // Lets time pass without stepping; only when atRest().
    void idle(std::int64_t ticks) { m_ticks += ticks; }
    std::int64_t ticks() const { return m_ticks; }
    double seconds() const { return double(m_ticks) * kTick; }

    // True once, after the following error has gone beyond its limit; the
    // servo has turned off then and stays off until the trip is cleared.
    bool takeTrip();
    bool tripped() const { return m_tripLatched; }
    void clearTrip() { m_tripLatched = false; }

    // A signal's value at the last control period, in the drive's units
    // (drivesignal::Signal). Phase currents carry the current sensors' noise.
    double signal(int signal);

private:
    void control();
    void plant(double dt);
    void turnOn();
    void turnOff();
    double position() const; // counts
    void resetFilters();
    double friction(double speed) const;

    ServoGains m_gains;
    LoadSettings m_load;
    // The load's inertia, the shaft's stiffness and damping, and the steps a
    // half control period takes for the shaft's mode.
    double m_loadInertia = 0, m_stiffness = 0, m_damping = 0;
    int m_shaftSteps = 1;
    dsp::Biquad m_torqueFilter, m_notch1, m_notch2;
    bool m_on = false;            // the power stage and the loops work
    bool m_run = false;           // a trial run is on (moving, or holding at its end)
    bool m_held = false;          // forced enable
    bool m_stopRequested = false; // the run ends once the motor stands still
    bool m_tripped = false;       // not yet taken by takeTrip()
    bool m_tripLatched = false;   // off until cleared
    std::int64_t m_ticks = 0;
    // The move and where its command began (counts, after the gear).
    std::optional<MoveProfile> m_move;
    std::int64_t m_moveStart = 0; // tick
    double m_commandBase = 0;
    double m_commandPrev = 0, m_commandSpeedPrev = 0;
    // Controller state.
    double m_speedFiltered = 0, m_speedIntegral = 0, m_torqueFiltered = 0;
    double m_currentRef = 0, m_currentIntegral = 0, m_voltage = 0;
    // Motor state: angle (rad, mechanical), speed (rad/s), q-axis current (A).
    double m_angle = 0, m_speed = 0, m_current = 0;
    // The load's angle and speed (rad, rad/s): the motor's on a rigid shaft.
    double m_loadAngle = 0, m_loadSpeed = 0;
    // Observed at the last control period.
    double m_command = 0, m_speedRef = 0, m_torqueCommand = 0;
    double m_observedPosition = 0, m_observedSpeed = 0, m_observedCurrent = 0,
           m_observedAngle = 0;
    std::uint64_t m_noise = 0x9E3779B97F4A7C15ull;
};

} // namespace drivesim
