#pragma once
// drivesim as a library: a simulated servo drive, a Modbus RTU slave serving
// the drive's register file on a pseudo-terminal, run on a thread of its own.
// Tests start one in-process; the drivesim program wraps one. Several drives
// can share the one pty as they share an RS-485 bus, each with a station
// number, register file, model, alarms, save and servo of its own.

#include "sim/ServoModel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace drivesim {

// A fault on cue: it hits the requests it matches, and only those.
struct NamedFault {
    enum class Kind {
        LoseReply,      // the request is carried out, its reply never sent
        Exception,      // answered with exceptionCode, not carried out
        WrongByteCount, // carried out; a well-formed reply with a valid CRC
                        // for another count: a read answered with one register
                        // fewer, a block write echoing one register fewer, a
                        // single write echoing the next address (exception
                        // replies stay as they are)
        ShortReply,     // carried out; the reply loses the two bytes before its
                        // CRC (one of an exception reply), the CRC is valid
        HangUp,         // answered; then the drive hangs up the pty and serves
                        // no more (stop() still cleans up)
    };
    enum class Access { Any, Read, Write };

    Kind kind = Kind::LoseReply;
    // Which requests match: those touching register reg (-1: any register)
    // with the given access. Function 3 reads, 6 and 16 write.
    int reg = -1;
    Access access = Access::Any;
    // Which match it hits: the nth one (1 = the first) counted from when the
    // faults were set; 0 = every match.
    uint64_t nth = 0;
    int exceptionCode = 4; // for Kind::Exception
};

// Link faults the simulator injects, chosen per test or from the command line.
struct FaultOptions {
    double lostShare = 0.0;      // share of requests left unanswered (0..1)
    double badCrcShare = 0.0;    // share of replies sent with a corrupted CRC
    double exceptionShare = 0.0; // share of requests answered with an exception
    int exceptionCode = 4;       // code of the injected exception replies
    int extraDelayMs = 0;        // fixed delay before every reply
    // Wire-speed emulation: delay every reply by the time its request and reply
    // frames take on a real line, each followed by the silent interval (3.5
    // characters, 1.75 ms above 19200 baud). 0 = off.
    int wireBaud = 0;
    char wireParity = 'N';       // 'N', 'O' or 'E' (8 data bits, 1 stop bit)
    // Replies carry this station number (0..247) instead of the request's
    // address. -1 = off.
    int replyStation = -1;
    // Faults on cue, checked in this order before the random shares; the
    // first that hits a request decides it, the others still count it.
    std::vector<NamedFault> named;
};

// How long the drive's own work takes.
struct Timing {
    // From the save command to the save status reading 0. Negative: the
    // drive never finishes saving.
    int saveMs = 300;
    // The drive's clock (the servo, its trial move and the capture of it)
    // runs this many times faster than real time. 0: a capture is recorded
    // whole as soon as the move starts, the clock running ahead for it.
    double captureSpeed = 1.0;
    // The sample count stops growing at this value. Negative: never stalls.
    int captureStallAt = -1;
};

// One request the drive received for its station (or broadcast).
struct LoggedRequest {
    std::uint8_t station = 0;
    std::uint8_t function = 0;
    std::uint16_t address = 0;
    std::uint16_t count = 0;            // 1 for function 6
    std::vector<std::uint16_t> values;  // values written (functions 6 and 16)
};

class DriveSim;

// One drive on the simulated bus, reached by its station number. A handle:
// cheap to copy, usable while its DriveSim lives. Once its station is taken
// off the bus, setters do nothing and readers return 0, "" or nothing.
class StationDrive {
public:
    int station() const { return m_station; }
    // As DriveSim's functions of the same names, for this drive alone.
    bool setModel(const std::string &model);
    std::string model() const;
    void setTiming(const Timing &timing);
    void setLoad(const LoadSettings &load);
    void powerCycle();
    void setAlarms(uint16_t first, uint16_t second);
    void raiseAlarm(uint16_t code);
    void setRegister(uint16_t address, uint16_t value);
    uint16_t registerValue(uint16_t address) const;
    uint64_t saveCount() const;
    // Requests this drive took: those for its station and the broadcasts.
    uint64_t requestCount() const;
    // The bus's request log (DriveSim::requests) as far as this drive took
    // part: its own station's requests and the broadcasts.
    std::vector<LoggedRequest> requests() const;

private:
    friend class DriveSim;
    StationDrive(DriveSim *sim, int station) : m_sim(sim), m_station(station) {}
    template <typename R, typename Fn>
    R with(R none, Fn fn) const;
    DriveSim *m_sim;
    int m_station;
};

class DriveSim {
public:
    explicit DriveSim(int station = 1);
    // Several drives on one bus, one per station number (1..247, none twice).
    // std::invalid_argument for a bad list.
    explicit DriveSim(const std::vector<int> &stations);
    ~DriveSim(); // stops the simulator and removes its publication
    DriveSim(const DriveSim &) = delete;
    DriveSim &operator=(const DriveSim &) = delete;

    // Opens a pty pair and starts serving. False (with a reason) on failure.
    bool start(std::string *error = nullptr);
    void stop();
    bool isRunning() const;
    // Device path that a Modbus master opens (the pty's slave side).
    std::string portPath() const;
    // Another name for the port while it runs: a symbolic link at linkPath,
    // removed before the pty is given up (a hang-up or stop), as a pulled
    // adapter's node goes. A master that looks for the drive again there
    // cannot find another program's pty that took the freed /dev/pts/N.
    // False (with a reason) when not running or the link cannot be made.
    bool addName(const std::string &linkPath, std::string *error = nullptr);

    // Makes the port appear in the connection dialog's list; removed by stop().
    bool publish();

    // The station numbers of the drives on the bus, in order. Renumbering
    // (also while running) keeps each position's drive as it is: the first
    // number goes to the first drive, and so on; a drive added gets the first
    // drive's model and timing at factory values, one beyond the new list is
    // gone. False, and nothing changed, for a bad list.
    bool setStations(const std::vector<int> &stations);
    std::vector<int> stations() const;
    bool setStation(int station); // setStations({station})
    int station() const;          // the first drive's
    // The drive with this station number. std::out_of_range when the bus has
    // none.
    StationDrive drive(int station);

    // Address 0 is the Modbus broadcast address. Writes to it are carried out
    // by every drive and answered by none. A read for address 0 is, by
    // default, taken as meant for the drive when it is the only one, as on a
    // point-to-point cable, and answered with address 0 in the reply; with
    // several drives nobody answers it. Strict: reads for address 0 go
    // unanswered always, as with a slave that keeps to the broadcast rule to
    // the letter. Faults are the line's: they hit requests for any station.
    void setStrictBroadcast(bool strict);
    bool strictBroadcast() const;
    // Whether the drives answer a read of input registers (function 4) from
    // their register file, as a read of holding registers (function 3) is
    // answered, instead of refusing it with exception 1 (illegal function)
    // as a drive that does not know it does (the default). A master that
    // settles the line with such a read (of input register 0) then gets its
    // normal answer. Faults on cue for read@R still watch function 3 alone.
    void setInputRegisters(bool answered);
    bool inputRegisters() const;
    void setFaults(const FaultOptions &faults);
    FaultOptions faults() const;

    // The drive's own state. With several drives on the bus, the setters
    // from here to setRegister act on every drive, and the readers (saveCount
    // too) tell about the first; drive() reaches each on its own.
    void setTiming(const Timing &timing);
    Timing timing() const;
    // The machine on each drive's motor (ServoModel's LoadSettings): a rigid
    // load of three rotor inertias unless set. It stays through power cycles.
    void setLoad(const LoadSettings &load);
    LoadSettings load() const;

    // The drive model, as the connection dialog names it ("KTA_X", "KTA_W",
    // "KTB", "KTE", or "" for the generic model; "KTA_X" at first): its
    // parameter table from the sample drive database, with factory values
    // and ranges (a write outside a range is refused with exception 3), and
    // its family's save status and alarm clear registers. Choosing a model
    // resets the parameters to their factory values. False for a model the
    // database does not have.
    bool setModel(const std::string &model);
    std::string model() const;
    // Switches the drive off and on: the parameters are what the last
    // finished save stored (the factory values before any), the motor stands
    // and the alarms are cleared. A save under way is lost, and the drive
    // then wakes with AL-12 (parameter store error).
    void powerCycle();
    // Alarm codes in registers 160 and 202 (0: none), as the drive reports
    // them; the clear word of the model's family sets both to 0.
    void setAlarms(uint16_t first, uint16_t second);
    // An alarm as the drive raises it: into 160, or 202 when 160 holds
    // another; nothing when both are taken or one holds it already.
    void raiseAlarm(uint16_t code);

    // Direct access to the register file, without the drive's reactions to
    // writes (a save command set here saves nothing).
    void setRegister(uint16_t address, uint16_t value);
    uint16_t registerValue(uint16_t address) const;

    // Requests received so far for the stations of the bus, broadcasts
    // included (any function, any outcome, lost ones included).
    uint64_t requestCount() const;
    // Replies written whole to the pty so far, late ones included.
    uint64_t replyCount() const;
    // The most recent requests, oldest first (at most 100000 are kept).
    std::vector<LoggedRequest> requests() const;
    void clearRequests();
    // Completed parameter saves.
    uint64_t saveCount() const;

private:
    friend class StationDrive;
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace drivesim
