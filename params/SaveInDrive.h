#pragma once
// Storing the parameters in the drive: the save word to the save command
// register, then the save-status poll. The parameter window runs the poll on
// a timer, the command line in a loop; both go through this one routine, so
// the drive sees the same requests in the same order from either.
//
// The save word is a command: it is sent once and never repeated by a retry
// (had the drive taken it and only the reply been lost, a second one would
// start a second save). Each poll reads the save status register of models
// outside the KTA family first (the drive's own tools do; its value is not
// used), then the model's save status; 0 there means the drive is done.
// Both reads keep the program's retry rule (linkport/LinkRetry.h). The drive
// gets kAttempts polls, kPollInterval apart, the first kPollInterval after
// the save word.
//
// Plain code: it tells what happened and leaves the words to its caller.

#include "common/DriveRegisters.h"

#include "linkport/CLinkport.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>

namespace drivesave {

constexpr int kAttempts = 10;
constexpr std::chrono::milliseconds kPollInterval{100};

// A drive request that failed: which register, and how.
struct Failed {
    std::uint16_t reg = 0;
    CLinkError error;
};

// What one poll found.
struct Poll {
    enum State {
        Saving,   // not done yet: poll again after kPollInterval
        Saved,    // the save status read 0
        NotSaved, // the last poll went by without a 0
    };
    State state = Saving;
    // The first read of this poll that failed, if one did (a failed read
    // counts as "not done yet"; the caller decides whether that ends it).
    std::optional<Failed> failed;
};

class SavePoll {
public:
    // Sends the save word to the drive (once) and starts counting the polls.
    // Returns the failure of the save word; the polls may be run all the
    // same (a reply lost after the drive took the word still saves).
    std::optional<Failed> Start(CLinkport &link, std::uint8_t device, const QString &model);
    // Starts counting without sending (no link: every poll then fails).
    void Restart(std::uint8_t device, const QString &model);

    // One poll; link null fails both reads as a closed port.
    Poll Next(CLinkport *link);

    int attempts() const { return m_attempt; }

private:
    std::uint8_t m_device = 0;
    std::uint16_t m_statusReg = drivereg::kSaveStatus;
    int m_attempt = 0;
};

} // namespace drivesave
