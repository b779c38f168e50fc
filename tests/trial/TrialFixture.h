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
    // viaLinkPath: the program opens a symbolic link to the drive's pty, as
    // a udev name of an adapter, so another drive can come back behind it.
    bool start(const drivesim::FaultOptions &faults = {}, const drivesim::Timing &timing = {},
               bool viaLinkPath = false);
    void stop();
    bool started() const { return m_app != nullptr; }

    AppFixture &app() { return *m_app; }
    drivesim::DriveSim &sim() { return *m_sim; }
    CLinkport *link() const;

    // With a link path: the drive hangs up (its simulator stops), and a new
    // one with factory registers comes up behind the same path; the link
    // watch (or the caller) opens it again. sim() is the new drive from then
    // on, gone() the one that hung up. False when it could not start.
    bool replaceDrive(const drivesim::Timing &timing = {});
    // With a link path: the drive hangs up and its link path goes, as the
    // node of an adapter pulled out does; a pty that gets the drive's number
    // later is not behind it.
    void unplug();
    drivesim::DriveSim &gone() { return *m_gone; }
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
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_linkPath;
};
