#pragma once
// The simulated drive's register file and its reactions to writes: the
// parameter table of its model (factory values, ranges), parameter save with
// its status register, alarm codes and their clearing, the trial move and its
// monitor block, and the high-rate capture. Not thread-safe; the owner
// serialises access. Time-dependent state advances on every access.

#include "common/DriveRegisters.h"
#include "sim/DriveSim.h"
#include "sim/Capture.h"
#include "sim/ServoModel.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace drivesim {

namespace lumodb {
struct Model;
}


class DriveModel {
public:
    using Clock = std::chrono::steady_clock;

    DriveModel(); // model "KTA_X"

    // The parameter table of a model of the sample drive database ("KTA_X",
    // "KTA_W", "KTB", "KTE" or "", the generic model): every parameter
    // register gets its factory value, the non-volatile copy too. False, and
    // nothing changed, for a model the database does not have.
    bool selectModel(const std::string &name);
    const std::string &model() const { return m_model; }
    // "KTA" and "KTA_X" keep their save status and alarm clear apart from
    // the other models (common/DriveRegisters.h).
    bool ktaFamily() const { return drivereg::ktaFamily(m_model); }
    // Number of parameters in the model's table, at addresses 0..count-1.
    int parameterCount() const { return m_nParams; }
    // Registers the drive fills itself: the monitor block and the two alarm
    // registers. Writes to them are taken and ignored (a download of the
    // whole parameter table writes the monitor block back).
    static bool isStatusRegister(uint16_t address) { return drivereg::isStatusRegister(address); }

    // Off and on again: the parameters come back from the non-volatile copy
    // (what the last finished save stored), the motor stands, the capture
    // and the alarms are gone. A save under way is lost and the drive wakes
    // with AL-12, its parameter store being suspect.
    void powerCycle();
    // A request for this station arrived: with a communication time-out set
    // (register 86, ms), a silence longer than that raises AL-21 first.
    void heardFromMaster(Clock::time_point now);
    // The same time-out watched on the drive's own clock: once the master
    // has been silent for longer, the drive raises AL-21 and ramps a move
    // down, as a pulled cable must not leave the motor running; a run word
    // is then refused until the alarm is cleared.
    void watchMaster(Clock::time_point now);

    // The drive raises an alarm: the code goes to the first free one of the
    // two alarm registers (160, then 202), unless one of them holds it.
    void raiseAlarm(uint16_t code);

    void setTiming(const Timing &timing) { m_timing = timing; }
    const Timing &timing() const { return m_timing; }
    // The machine the motor drives; it stays through a power cycle.
    void setLoad(const LoadSettings &load);
    const LoadSettings &load() const { return m_servo.load(); }

    // What a master reads; advances time-dependent state first.
    uint16_t read(uint16_t address, Clock::time_point now);
    // Modbus exception code for a write of count registers with these
    // values, 0 when allowed: 2 for registers the drive keeps to itself, 3
    // for a value outside its parameter's range. A block is taken whole or
    // not at all.
    int writeRefusal(uint16_t address, const uint16_t *values, uint16_t count) const;
    // A master's write, with the drive's reaction.
    void write(uint16_t address, uint16_t value, Clock::time_point now);
    // Test access: no reaction, no advance.
    void poke(uint16_t address, uint16_t value) { m_regs[address] = value; }
    uint16_t peek(uint16_t address) const { return m_regs[address]; }
    void advance(Clock::time_point now);

    uint64_t saveCount() const { return m_nSaves; }

private:
    void advanceServo(Clock::time_point now);
    bool commTripped() const; // AL-21 is active
    void updateMonitor();
    void raiseFollowingErrorAlarm();
    MoveSettings moveSettings() const;
    void put32(uint32_t address, uint32_t value);

    std::array<uint16_t, 65536> m_regs{};
    std::array<uint16_t, drivereg::kParameterSlots> m_stored{}; // the drive's non-volatile copy
    Timing m_timing;
    std::string m_model;
    const lumodb::Model *m_params = nullptr; // the model's entry of the sample database
    int m_nParams = 0;
    uint16_t m_busVoltage = 310; // V, shown in the monitor block
    uint64_t m_nSaves = 0;
    std::optional<Clock::time_point> m_saveDone;
    bool m_saving = false; // a save command not yet carried out
    std::optional<Clock::time_point> m_lastRequest;
    bool m_silenceTripped = false; // AL-21 taken for the silence since m_lastRequest
    // The servo and its capture run on the drive's own clock, which follows
    // real time (times Timing::captureSpeed) from one access to the next.
    ServoModel m_servo;
    Capture m_capture;
    std::optional<Clock::time_point> m_lastAdvance;
    double m_clockDebt = 0; // seconds the drive's clock still has to run
};

} // namespace drivesim
