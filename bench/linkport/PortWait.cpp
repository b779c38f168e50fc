#include "PortWait.h"
#include "BenchTiming.h"

#include "common/DriveRegisters.h"
#include "linkport/CLinkport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace portwait {

namespace {

using namespace benchtiming;

void setLine(drivesim::DriveSim &sim, double lostShare)
{
    drivesim::FaultOptions f;
    f.wireBaud = 115200;
    f.wireParity = 'O';
    f.lostShare = lostShare;
    sim.setFaults(f);
}

} // namespace

Result measure(drivesim::DriveSim &sim, double lostShare, int seconds, bool outerMutex)
{
    Result r;
    CLinkport link;
    link.ConfigCom(sim.portPath().c_str(), "115200", "8", "ODD", "1");
    if (!link.OpenCom())
        return r;
    link.SetReceiveTimeOut(kTimeoutMs);

    setLine(sim, 0.0);
    std::vector<double> alone;
    try {
        for (int i = 0; i < 40; ++i) {
            const auto t0 = Clock::now();
            link.BatchRead(1, drivereg::kCaptureMemory, 40);
            alone.push_back(msSince(t0));
        }
    } catch (const CLinkError &) {
        return r;
    }
    r.exchangeMs = median(alone);

    setLine(sim, lostShare);
    std::mutex outer;
    // The worker stops at the end of the run even when the caller is still
    // waiting, so an unfair lock's wait is cut there.
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    std::atomic<int> workerReads{0};
    std::thread worker([&] {
        while (Clock::now() < end) {
            std::unique_lock guard(outer, std::defer_lock);
            if (outerMutex)
                guard.lock();
            try {
                link.BatchRead(1, drivereg::kCaptureMemory, 40);
            } catch (const CLinkError &) {
                // a lost reply: the worker goes on, as a capture read-back retries
            }
            ++workerReads;
        }
    });

    std::vector<double> waits; // of the calls that got their reply
    while (Clock::now() < end) {
        const auto t0 = Clock::now();
        int16_t value;
        {
            std::unique_lock guard(outer, std::defer_lock);
            if (outerMutex)
                guard.lock();
            value = link.ReadValue(1, drivereg::kPositionGain);
        }
        // A call whose own reply was lost took its time-out on top of the wait.
        if (value == -1)
            ++r.failedCalls;
        else
            waits.push_back(msSince(t0));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    worker.join();
    sim.setFaults({});

    r.calls = static_cast<int>(waits.size()) + r.failedCalls;
    r.workerReads = workerReads;
    r.medianMs = median(waits);
    r.longestMs = waits.empty() ? 0.0 : *std::max_element(waits.begin(), waits.end());
    r.ok = r.calls > 0;
    return r;
}

} // namespace portwait
