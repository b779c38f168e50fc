#pragma once
// A started program whose link is connected to an in-process simulated drive
// over a pseudo-terminal, station 1: every register a trial run window
// touches travels as real Modbus RTU frames.

#include "AppFixture.h"

#include "sim/DriveSim.h"

#include <QTemporaryDir>

#include <memory>
#include <vector>

class CLinkport;

class TrialFixture {
public:
    // false (with a warning) when the simulator or the port cannot start.
    bool start(const drivesim::FaultOptions &faults = {}, const drivesim::Timing &timing = {});
    // start(), with the link on a path of its own (a symbolic link to the
    // pty) that unplug() removes: a freed /dev/pts/N that another process
    // takes meanwhile can never look like the drive coming back.
    bool startViaLink(const drivesim::FaultOptions &faults = {}, const drivesim::Timing &timing = {});
    // The adapter pulled: the simulator stops and its path is gone for good.
    void unplug();
    // After startViaLink: the drive hangs up (its simulator stops) and a new
    // one with factory registers comes up behind the same path, for the link
    // watch (or the caller) to open again. sim() is the new drive from then
    // on, gone() the one that hung up. False when it could not start.
    bool replaceDrive(const drivesim::Timing &timing = {});
    drivesim::DriveSim &gone() { return *m_gone; }
    void stop();
    bool started() const { return m_app != nullptr; }

    AppFixture &app() { return *m_app; }
    drivesim::DriveSim &sim() { return *m_sim; }
    CLinkport *link() const;

    // Requests the drive received since the last clearRequests().
    std::vector<drivesim::LoggedRequest> requests() const { return m_sim->requests(); }
    // The addresses of the requests with this function code, in order.
    std::vector<int> addresses(int function) const;
    // The single writes (function 6) as (address, value) pairs, in order.
    std::vector<std::pair<int, int>> writes() const;

private:
    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<drivesim::DriveSim> m_sim;
    std::unique_ptr<drivesim::DriveSim> m_gone;
    std::unique_ptr<QTemporaryDir> m_linkDir; // holds the port's own path
};
