#pragma once
// The trial move as the drive runs it, and which part of a capture of it each
// step-response figure is read from.
//
// The drive's trial move is a speed trapezoid: from standstill it ramps to
// the set speed in the acceleration time, holds it, and ramps down in the
// deceleration time so that it stops at the end of the travel (a travel too
// short for both ramps gives a triangle that never reaches the set speed; a
// travel of 0 runs at speed until stopped). The capture starts with the move.
// Neither signal sees a clean step, so the figures take:
// - a speed signal: the step from rest to the plateau the speed holds before
//   the command begins to slow down. Samples from the deceleration on are
//   left out, and the plateau level is the mean of the last tenth of what
//   is left, which must lie after the command's ramp.
// - a position signal: the step from the start to the end of the travel. The
//   command must have come to its end before the last tenth of the capture,
//   whose mean is the end position.
// - a following error: its largest value over the whole capture, and as the
//   steady-state error the mean of the last tenth when that tenth lies on the
//   plateau or after the end of travel (on a ramp the error is not steady).

#include "trial/StepResponse.h"

#include <limits>
#include <vector>

namespace tuning {

// The trial move's settings as the drive holds them.
struct TrialMove {
    double travelPulses = 0; // signed; 0: runs at speed until stopped
    double speedRpm = 0;     // command revolutions per minute
    double accelMs = 0;      // from standstill to the set speed
    double decelMs = 0;      // from the set speed to standstill
};

// When the command does what, in seconds from the start of the move.
struct MovePlan {
    static constexpr double kNever = std::numeric_limits<double>::infinity();
    bool moves = false;        // a speed of 0 moves nothing
    bool plateau = false;      // the set speed is reached and held
    double accelEnd = 0;       // the command stops accelerating
    double decelStart = kNever; // the command begins to slow down
    double end = kNever;       // the command stands still at the end of travel
};

// Command pulses per revolution of the travel and speed settings.
constexpr double kPulsesPerRev = 10000;

MovePlan planMove(const TrialMove &move);

// The figures of a capture of samples every `interval` seconds of the move.
StepFigures speedStep(const std::vector<double> &samples, double interval, const MovePlan &plan);
StepFigures positionStep(const std::vector<double> &samples, double interval,
                         const MovePlan &plan);
ErrorFigures followingError(const std::vector<double> &samples, double interval,
                            const MovePlan &plan);

} // namespace tuning
