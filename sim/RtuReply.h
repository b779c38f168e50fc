#pragma once
// The drive's answer to one Modbus RTU request (functions 3, 6 and 16, and 4
// where the drive knows it), as a complete reply frame with its CRC. Writes
// take effect in the model.

#include "sim/DriveModel.h"

#include <cstdint>
#include <vector>

namespace drivesim {

// Whether nobody answers req. Every request for address 0 is a broadcast but a
// read, which the drive at the end of a point-to-point cable answers as its
// own; a drive that keeps to the broadcast rule strictly answers none.
bool isBroadcast(const uint8_t *req, bool strict);

// req holds the whole request, CRC included (length bytes, checked already).
// A broadcast is carried out (a write) but never answered: the result is
// empty. The reply names replyStation as its sender. inputRegisters: a read
// of input registers (function 4) is answered from the register file as a
// read of holding registers is; otherwise it is refused with exception 1, as
// every other function the drive does not know.
std::vector<uint8_t> answerRequest(DriveModel &model, const uint8_t *req, int length,
                                   int replyStation, bool broadcast,
                                   DriveModel::Clock::time_point now,
                                   bool inputRegisters = false);
std::vector<uint8_t> exceptionReply(int station, int function, int code);

// The length of the request frame starting at req, CRC included, as its
// function code tells a receiver that reads it in (libmodbus's rule): 8 for
// functions 0..6, 9 plus the byte count for 15 and 16, 10 for 22, 13 plus
// the byte count for 23, and 4 for any other. req holds at least the bytes
// this length needs up to the byte count (7 for 15 and 16, 11 for 23).
int requestFrameLength(const uint8_t *req);

} // namespace drivesim
