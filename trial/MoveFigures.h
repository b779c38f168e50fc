#pragma once
// Which part of a capture of the trial move (common/TrialMove.h) each
// step-response figure is read from. The capture starts with the move.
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

#include "common/TrialMove.h"
#include "trial/StepResponse.h"

#include <vector>

namespace tuning {

// The figures of a capture of samples every `interval` seconds of the move.
StepFigures speedStep(const std::vector<double> &samples, double interval, const MovePlan &plan);
StepFigures positionStep(const std::vector<double> &samples, double interval,
                         const MovePlan &plan);
ErrorFigures followingError(const std::vector<double> &samples, double interval,
                            const MovePlan &plan);

} // namespace tuning
