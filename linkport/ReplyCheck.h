#pragma once
// Whether a reply frame answers its request: the station asked, the request's
// function, an exception reply told apart, the byte count and length the
// request calls for. libmodbus has checked the CRC and framed the reply by
// length; its errors are mapped here too, so every reply problem is named in
// one place.

#include "linkport/LinkFailure.h"

#include <cstdint>

namespace linkport {

// Function of the settling marker (read input registers), a function the
// program never sends otherwise.
constexpr std::uint8_t kMarkerFunction = 4;

// The failure libmodbus's errno after a failed receive or send stands for.
LinkFailure failureFromErrno(int err, int station, int timeoutMs);

// Checks rsp (length bytes as libmodbus gave them, CRC checked; length 0: a
// frame of another station skipped unread) against the request req.
MaybeFailure checkReply(const std::uint8_t *req, const std::uint8_t *rsp, int length);

// Whether a checked reply frame is the answer to a marker: the one-register
// function 4 reply (7 bytes) or its exception reply (5 bytes).
bool isMarkerAnswer(const std::uint8_t *rsp, int length);

// The name of a Modbus exception code.
const char *exceptionName(int code);

} // namespace linkport
