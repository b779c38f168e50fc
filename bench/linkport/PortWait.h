#pragma once
// How long a call from the user-interface thread waits for the port while a
// worker keeps the link busy: the caller reads one register every 50 ms, the
// worker loops 40-register BatchReads, on a line emulated at 115200 baud 8O1.

#include "sim/DriveSim.h"

namespace portwait {

// Reply time-out of the link in every run.
constexpr int kTimeoutMs = 200;

struct Result {
    bool ok = false;
    double exchangeMs = 0; // one 40-register BatchRead with the link to itself
    // The caller's calls beside the worker that got their reply (a call whose
    // own reply was lost waits its time-out on top).
    double medianMs = 0;
    double longestMs = 0; // cut at the end of the run
    int calls = 0;          // caller's calls
    int failedCalls = 0;    // of them, those that failed (lost replies)
    int workerReads = 0;    // worker's BatchReads in the same time
};

// outerMutex: the caller and the worker also serialise their calls on a
// plain std::mutex around the link, which then decides who goes next (the
// link's own lock is never contended): the reference of an unfair lock.
Result measure(drivesim::DriveSim &sim, double lostShare, int seconds, bool outerMutex);

} // namespace portwait
