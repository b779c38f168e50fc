#pragma once
// What every window exerciser of a soak works with: the started program,
// the line with its drive, the counts, and the values the drive is meant to
// hold.

#include "SoakLine.h"
#include "SoakTally.h"

#include <QMap>

#include <chrono>
#include <functional>

class AppFixture;
class SoakBoxes;

// The parameters the drive is meant to hold: what it held at the start,
// changed only by the edits the soak made and the drive took.
class DriveShadow {
public:
    // Takes the drive's registers as they are.
    void takeAll(const drivesim::DriveSim &drive);
    void take(int address, std::int16_t value) { m_values[address] = value; }
    // Every register that differs is a wrong value in the drive.
    void check(const drivesim::DriveSim &drive, SoakTally &tally) const;
    // Registers a window may show beside the drive's value, and that the
    // drive does not change by itself.
    static bool watched(int address);

private:
    QMap<int, std::int16_t> m_values;
};

struct SoakContext {
    AppFixture &app;
    SoakLine &line;
    SoakTally &tally;
    SoakBoxes &boxes;
    DriveShadow shadow;

    std::int16_t driveValue(int address) const
    {
        return std::int16_t(line.drive()->registerValue(std::uint16_t(address)));
    }
    // Runs the event loop (the program's timers, posted messages, the line's
    // hang-ups) until done() or the time is up; true when done.
    bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds limit);
};
