#pragma once
// drivesim as a library: a simulated servo drive, a Modbus RTU slave serving
// the drive's register file on a pseudo-terminal, run on a thread of its own.
// Tests start one in-process; the drivesim program wraps one.

#include <cstdint>
#include <memory>
#include <string>

namespace drivesim {

// Link faults the simulator injects, chosen per test or from the command line.
struct FaultOptions {
    double lostShare = 0.0;      // share of requests left unanswered (0..1)
    double badCrcShare = 0.0;    // share of replies sent with a corrupted CRC
    double exceptionShare = 0.0; // share of requests answered with an exception
    int extraDelayMs = 0;        // fixed delay before every reply
    // Wire-speed emulation: delay every reply by the time its request and reply
    // frames take on a real line. 0 = off.
    int wireBaud = 0;
    char wireParity = 'N';       // 'N', 'O' or 'E' (8 data bits, 1 stop bit)
};

class DriveSim {
public:
    explicit DriveSim(int station = 1);
    ~DriveSim(); // stops the simulator and removes its publication
    DriveSim(const DriveSim &) = delete;
    DriveSim &operator=(const DriveSim &) = delete;

    // Opens a pty pair and starts serving. False (with a reason) on failure.
    bool start(std::string *error = nullptr);
    void stop();
    bool isRunning() const;
    // Device path that a Modbus master opens (the pty's slave side).
    std::string portPath() const;

    // Makes the port appear in the connection dialog's list; removed by stop().
    bool publish();

    void setStation(int station);
    int station() const;
    void setFaults(const FaultOptions &faults);
    FaultOptions faults() const;

    void setRegister(uint16_t address, uint16_t value);
    uint16_t registerValue(uint16_t address) const;

    // Requests answered so far (any function, any outcome).
    uint64_t requestCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace drivesim
