#pragma once
// The drive's answer to one Modbus RTU request (functions 3, 6 and 16), as a
// complete reply frame with its CRC. Writes take effect in the model.

#include "DriveModel.h"

#include <cstdint>
#include <vector>

namespace drivesim {

// req holds the whole request, CRC included (length bytes, checked already).
// Empty for a broadcast (station 0), which is carried out but not answered.
// The reply names replyStation as its sender.
std::vector<uint8_t> answerRequest(DriveModel &model, const uint8_t *req, int length,
                                   int replyStation, DriveModel::Clock::time_point now);
std::vector<uint8_t> exceptionReply(int station, int function, int code);

} // namespace drivesim
