#pragma once
// The tuning assistant's sequence (trial/TuneAssistant.h tells the steps),
// run on its worker thread: the moves, what is read off each, the values it
// writes, and the one way out that stops the motor and gives the originals
// back. Plain code; it tells its owner through a TuneNews.

#include "common/TrialMove.h"
#include "common/WorkerThread.h"
#include "trial/TuneAssistant.h"

#include <cstdint>
#include <map>

class CLinkport;

namespace tune {

// What the sequence tells as it goes; called on the worker's thread, never
// waiting for the user.
class TuneNews {
public:
    virtual ~TuneNews() = default;
    virtual void phase(const QString &text) = 0;
    virtual void runDone(const TuneRun &row) = 0;
    virtual void spectrum(const TuneSpectrum &spectrum) = 0;
};

// The drive a run's originals came from: its motor code, and the connection
// on which it was last known to be that drive (identity empty: none).
struct KeptDrive {
    std::uint64_t generation = 0;
    std::map<std::uint16_t, std::int16_t> identity;
};

// The whole run. originals receives the registers read before the first
// move (empty when it never came that far), proposal the values proposed
// (empty unless the run came to its end), kept the drive they belong to.
TuneResult runTune(CLinkport *link, const TuneOptions &options, const WorkerThread::Stop &stop,
                   TuneNews &news, std::map<std::uint16_t, std::int16_t> &originals,
                   std::map<std::uint16_t, std::int16_t> &proposal, KeptDrive &kept);

// Writes values (apply, or the originals back) and reads each back. When
// the port was reopened since kept's connection, the drive is first checked
// as after a lost link (each register at its original or its proposed
// value, the motor code as kept) and nothing is written to another one.
WriteOutcome writeValues(CLinkport *link, std::uint8_t device,
                         const std::map<std::uint16_t, std::int16_t> &values, const WorkerThread::Stop &stop,
                         KeptDrive &kept, const std::map<std::uint16_t, std::int16_t> &originals,
                         const std::map<std::uint16_t, std::int16_t> &proposal);

// The moves the runs make, inside the bounds of the move set on 运行参数
// (travel, speed, ramps) and going back and forth so that the motor stays
// between the start and the end of that move. position: where the motor
// stands in pulses from the start, along the travel's direction.
tuning::TrialMove inertiaMove(const tuning::TrialMove &bound, double position);
tuning::TrialMove stepMove(const tuning::TrialMove &bound, double position);

} // namespace tune
