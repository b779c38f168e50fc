#pragma once
// What the tuning assistant reads off one trial move's capture, as plain
// functions of the samples: where the load resonates, where a notch goes
// for it, how sound the run was.
//
// Where the load resonates is read off the motor side's frequency response,
// speed over torque, not off the ringing: a loop with a high speed gain
// rings well above the shaft's resonance (the loop's own phase moves the
// closed-loop pole), so the ring frequency is no measure of it. The response
// of the plant itself does not depend on the gains: its peak (the
// resonance, where the motor swings against the load) and the dip below it
// (the anti-resonance, where the load holds the motor still) lie where the
// shaft puts them, whatever the loop does, and the ratio of the two is
// sqrt(1 + load ratio), which ties the reading to the inertia fit. Both
// signals are differenced before their spectra are taken (the ratio of the
// spectra does not change, the trial move's ramps no longer hide the high
// frequencies); a missing sample is skipped, never taken as 0.

#include "common/TrialMove.h"
#include "dsp/Spectrum.h"
#include "trial/StepResponse.h"
#include "trial/TuneAssistant.h"

#include <cstdint>
#include <map>
#include <vector>

namespace tuneanalysis {

// The motor's inertance (acceleration over torque) in dB, per frequency.
struct Inertance {
    double binHz = 0;
    std::vector<double> levelDb; // from 0 Hz; NaN where the torque held nothing
    bool empty() const { return levelDb.empty(); }
};

// speedRpm: 瞬时转速, torquePct: 当前转矩, both every 1/sampleHz seconds.
Inertance inertance(const std::vector<double> &speedRpm, const std::vector<double> &torquePct,
                    double sampleHz);

// The mean level of records of the same length and rate, bin by bin (a
// bin NaN in one of them is taken from the others); empty when they differ.
Inertance meanOf(const std::vector<Inertance> &records);

// A resonance of the load, as the inertance shows it.
struct Resonance {
    double hz = 0;        // the peak, between bins
    double antiHz = 0;    // the dip below it
    double overLineDb = 0; // the peak over the motor's own inertance 1/Jm
    double widthHz = 0;   // between the points 3 dB below the peak
};

// The resonances (at most maxCount, strongest first) whose dip and peak lie
// as a two-mass load of the fitted ratio puts them: the peak sqrt(1 + ratio)
// above its dip, within a quarter. Frequencies within a fifth of one in
// `skipHz` are left out (a resonance notched already). Nothing for a rigid
// load.
std::vector<Resonance> resonances(const Inertance &inertance, double loadRatio, int maxCount,
                                  const std::vector<double> &skipHz = {});

// The notch for a resonance: at its frequency; as deep as the peak stands
// over the motor's line (the notch's centre passes what cancels it, 6 dB
// more for the estimate's error), as wide as the peak's shape asks and never
// narrower than the estimate's error allows. Notch 1 keeps the drive's fixed
// width 2.
tune::NotchFound notchFor(const Resonance &r, int number);
// Notch 2 on the mode notch 1 took, when it still rings at the edge of
// notch 1's fixed width: the same frequency and depth, twice the band.
tune::NotchFound widerNotch(const tune::NotchFound &first);

// A run's figures as the assistant judges them.
struct RunAnalysis {
    tuning::StepFigures step;        // of the speed
    double peakErrorCounts = tuning::kNoFigure;
    double peakHz = 0;               // strongest narrow peak of the speed error, 0: none
    double peakDb = 0;               // its level over the floor
    double peakWidthHz = 0;
    dsp::Spectrum errorSpectrum;     // of the speed error's differences
    dsp::Spectrum torqueSpectrum;    // of the torque's differences
};

// The capture's channels, every intervalSeconds from the start of the move
// described by plan.
RunAnalysis analyseRun(const std::vector<double> &speedCommandRpm, const std::vector<double> &speedRpm,
                       const std::vector<double> &torquePct, const std::vector<double> &followingError,
                       double intervalSeconds, const tuning::MovePlan &plan);

struct Limits {
    double overshootPct = 10;
    double ringingDb = 12;
};

// A run's verdict: past the overshoot limit, ringing over the ringing limit,
// or a narrow peak that has grown by 3 dB since the run before at a lower
// gain (previous may be null) while a notch could still be set: Resonance
// (the caller notches it and runs again); Ringing when no notch is left.
tune::Verdict judge(const RunAnalysis &run, const RunAnalysis *previous, const Limits &limits,
                    bool notchLeft);

// The three gains of a speed gain, by the ratios, each held to its range
// (a register without a range keeps the value given).
struct Gains {
    int speedHz = 0;
    int integralTime = 0; // 0.1 ms
    int positionGain = 0; // 1/s
};
Gains gainsFor(double speedHz, const tune::GainRatios &ratios,
               const std::map<std::uint16_t, tune::RegisterRange> &ranges);

// A value held to a register's range when it has one.
int clampTo(double value, std::uint16_t reg, const std::map<std::uint16_t, tune::RegisterRange> &ranges);

} // namespace tuneanalysis
