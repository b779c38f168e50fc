#pragma once
// The program's one retry rule for drive exchanges, used by the windows,
// their worker threads and the command line alike.
//
// A read, and a write of a parameter value, whose reply was lost or garbled
// (no answer in time, bad CRC, malformed reply, a reply from another
// station) is sent once more. The link settles the line before that second
// request (CLinkport drops late replies first), so the repeat cannot take the
// first request's late answer for its own. Repeating such a request is
// harmless: a read changes nothing and a value written twice is the same
// value. A refusal by the drive (exception reply), a port that is gone or
// failed, and a request the link cannot form are final at once.
//
// A command word (run, stop, arm, save, clear) is never repeated: had the
// drive carried out the first request and only its reply been lost, a second
// one would act twice. writeCommand sends it once.
//
// Every form throws the CLinkError of its last attempt.

#include "linkport/CLinkport.h"

#include <cstdint>
#include <vector>

namespace linkretry {

// Whether the failure is one of the line (a lost or garbled reply), worth
// one more try.
LINKPORT_EXPORT bool worthRetrying(const CLinkError &e);

// One register (function 3).
LINKPORT_EXPORT int16_t readValue(CLinkport &link, uint8_t device, uint16_t reg);
// The whole reply frame, as CLinkport::BatchRead returns it.
LINKPORT_EXPORT std::vector<uint8_t> batchRead(CLinkport &link, uint8_t device, uint16_t first,
                                               uint16_t count);
// Registers first .. first + count - 1 as signed values.
LINKPORT_EXPORT std::vector<int16_t> readValues(CLinkport &link, uint8_t device, uint16_t first,
                                                uint16_t count);
// A parameter value (function 6), taken once the drive echoed it.
LINKPORT_EXPORT void writeValue(CLinkport &link, uint8_t device, uint16_t reg, int16_t value);
// A block of parameter values (function 16, 2 bytes per register, high
// byte first).
LINKPORT_EXPORT void writeRegisters(CLinkport &link, uint8_t device, uint16_t first, uint16_t count,
                                    const std::vector<uint8_t> &bytes);
// A command word (function 6): sent once, whatever happens to its reply.
LINKPORT_EXPORT void writeCommand(CLinkport &link, uint8_t device, uint16_t reg, int16_t value);

} // namespace linkretry
