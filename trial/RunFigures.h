#pragma once
// The step-response figures of a trial run, per channel of its capture: the
// rise, overshoot and settling of a speed or position signal, and the peak
// and steady-state value of the following error (trial/MoveFigures.h says
// which part of the capture each is read from). A sample the drive did not
// deliver is no number and is skipped. Plain code.

#include "trial/MoveFigures.h"

#include <array>
#include <cstdint>
#include <vector>

struct CaptureResult;

namespace runfigures {

enum class Kind { None, Speed, Position, Error };

// What a signal's figures are (currents and torques have none).
Kind kindOf(std::uint16_t typeCode);

struct ChannelFigures {
    std::uint16_t type = 0;     // the signal recorded, 0: none
    tuning::StepFigures step;   // of a speed or position signal
    // Of the following error; for the motor position also, against the
    // position command, when both were recorded.
    tuning::ErrorFigures error;
};

std::array<ChannelFigures, 4> compute(const CaptureResult &r, double intervalSeconds,
                                      const tuning::MovePlan &plan);

} // namespace runfigures
