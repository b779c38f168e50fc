#pragma once
// The drive's trial move, one model for the program (which reads figures off
// a capture of it) and the drive simulator (which runs it).
//
// The move is a speed trapezoid: from standstill the command ramps to the set
// speed, holds it, and ramps down so that it stops at the end of the travel
// (a travel too short for both ramps gives a triangle that never reaches the
// set speed; a travel of 0 runs at speed until stopped). The ramp times are
// the drive's parameters P1-09 and P1-10 (registers 29 and 30): the time from
// standstill to 1000 rpm and from 1000 rpm to standstill, so the ramps keep
// their rate at every speed: to 500 rpm in half the time, to 3000 rpm in three
// times it. A ramp takes at least a millisecond.

#include <limits>

namespace tuning {

// The trial move's settings as the drive holds them.
struct TrialMove {
    double travelPulses = 0; // signed; 0: runs at speed until stopped
    double speedRpm = 0;     // command revolutions per minute, signed
    double accelMs = 0;      // from standstill to 1000 rpm
    double decelMs = 0;      // from 1000 rpm to standstill
};

// When the command does what, in seconds from the start of the move.
struct MovePlan {
    static constexpr double kNever = std::numeric_limits<double>::infinity();
    bool moves = false;         // a speed of 0 moves nothing
    bool plateau = false;       // the set speed is reached and held
    double accelEnd = 0;        // the command stops accelerating
    double decelStart = kNever; // the command begins to slow down
    double end = kNever;        // the command stands still at the end of travel
    double direction = 1;       // +1 or -1: the travel's sign (the speed's when endless)
    double peakSpeed = 0;       // pulses/s the command reaches (>= 0)
    double decelRate = 0;       // pulses/s^2 of the ramp down, and of a stop during the move
};

// Command pulses per revolution of the travel and speed settings.
constexpr double kPulsesPerRev = 10000;
// The speed the ramp times are given for.
constexpr double kRampTimeRpm = 1000;

MovePlan planMove(const TrialMove &move);

} // namespace tuning
