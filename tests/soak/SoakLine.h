#pragma once
// The drive behind the program's port during a soak: a simulated drive on a
// pseudo-terminal, reached through a symbolic link as `drivesim --link`
// makes it, on a noisy line (lost replies, garbled CRCs, exception replies)
// that now and then hangs up. After a hang-up a new simulator comes back on
// the same link path, as when the adapter is plugged in again; it takes over
// the old drive's parameters and alarms (what a drive keeps over a power
// cycle), but not its motion or its capture memory.

#include "sim/DriveSim.h"

#include <QByteArray>

#include <chrono>
#include <memory>
#include <random>
#include <string>

class SoakLine {
public:
    struct Options {
        drivesim::FaultOptions faults;
        std::chrono::milliseconds hangUpEvery{45000}; // on average
        std::chrono::milliseconds down{2000};         // from the hang-up to the comeback
        unsigned seed = 1;
    };

    SoakLine(const QByteArray &linkPath, const Options &options);
    ~SoakLine();

    // Starts the first drive behind the link path; false with a reason.
    bool start(std::string *error);
    // Hang-ups and comebacks as they fall due; called often (every 100 ms).
    void tick();

    QByteArray linkPath() const { return m_linkPath; }
    // The drive that holds the truth now: the one serving, or while the line
    // is down the one that hung up (it keeps what it held).
    std::shared_ptr<drivesim::DriveSim> drive() const { return m_drive; }
    // Counts the drives behind the path: a comeback is a new generation.
    int generation() const { return m_generation; }
    bool isDown() const { return m_state == State::Down; }
    int hangUps() const { return m_hangUps; }

private:
    enum class State { Serving, HangingUp, Down };
    using Clock = std::chrono::steady_clock;

    bool startDrive(std::shared_ptr<drivesim::DriveSim> &sim, std::string *error);
    void hangUp();
    void comeBack();
    void scheduleHangUp();

    QByteArray m_linkPath;
    Options m_options;
    std::mt19937 m_random;
    std::shared_ptr<drivesim::DriveSim> m_drive;
    State m_state = State::Serving;
    Clock::time_point m_due;
    int m_generation = 0;
    int m_hangUps = 0;
};
