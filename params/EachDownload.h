#pragma once
// The one-by-one download: the registers 1..n-1 written one at a time with
// single-register writes (register 0, which some drives take as a command,
// is left out), a pause after each. The parameter window runs it on its
// worker thread (CDownloadEachWorker), the command line in its own loop;
// both go through this one routine, so the drive sees the same requests.
//
// Each write keeps the program's retry rule (linkport/LinkRetry.h). After
// each write the caller hears what became of it and says whether the run
// goes on; a write the link could not get through (anything but the drive's
// refusal) ends the run whatever the caller says: the registers after it are
// not sent, since a port that went away fails every one of them and a line
// that lost the reply twice is to be looked at before the rest goes.
//
// Plain code: it tells what happened and leaves the words to its caller.

#include "linkport/CLinkport.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace eachdownload {

constexpr int kFirstRegister = 1;
constexpr std::chrono::milliseconds kPause{5};

// One register's write.
struct Step {
    int reg = 0;
    std::int16_t value = 0;          // what was sent
    std::optional<CLinkError> error; // none: the drive took it
    bool took() const { return !error; }
    // The drive answered with an exception: the line works.
    bool refused() const { return error && error->kind() == LinkErrorKind::Exception; }
};

// What the caller does between the writes: hear of each one (false ends the
// run) and wait the pause after it (false: stopped while waiting).
struct Caller {
    std::function<bool(const Step &)> onStep;
    std::function<bool(std::chrono::milliseconds)> pause;
};

// What a window keeps of a run to tell the user at its end, the cause in
// the window's words.
// Where and why a run ended early: the link failed.
struct Failure {
    int reg = 0;  // the register whose write failed (1..n-1)
    int last = 0; // the last register the run was to write (n-1)
    QString cause;
};
// A register the drive would not take.
struct Refusal {
    int reg = 0;
    std::int16_t value = 0; // what was sent
    QString cause;          // the drive's reason, by its exception code
};

// Writes values[1..] to device; link null fails the first write as a closed
// port. Returns the step that ended the run early (a link failure, or the
// one after which the caller said stop), none when it ran to the end.
std::optional<Step> WriteEach(CLinkport *link, std::uint8_t device, const std::vector<std::int16_t> &values,
                  const Caller &caller);

} // namespace eachdownload
