// The simulated drive's request handling on arbitrary requests: whatever a
// master sends, a request that is not a broadcast gets exactly one reply,
// and that reply is a whole frame with a valid CRC, the drive's station and
// either the request's function in the shape that function has, or an
// exception for it; a request carried out has the length its function frames.
//
// Input: one byte of options (strict broadcast, the reply's station, whether
// function 4 is answered), then requests, each a length byte and that
// many bytes (address, function, data; the CRC is added here, as the
// receiver has checked it already). One drive model serves the whole
// sequence, so a write can change what a later read sees.
#include "common/ModbusCrc.h"
#include "sim/RtuReply.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <vector>

namespace {

uint16_t word(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_rtureply: %s\n", what);
    std::abort();
}

void check(bool ok, const char *what)
{
    if (!ok)
        fail(what);
}

void checkReply(const std::vector<uint8_t> &req, const std::vector<uint8_t> &reply, int from,
                bool inputRegisters)
{
    const int function = req[1];
    check(reply.size() >= 5, "reply shorter than an exception frame");
    check(modbuscrc::frameCrcOk(reply.data(), reply.size()), "reply CRC does not match");
    check(reply[0] == from, "reply names another station");
    if (reply[1] == (function | 0x80) && reply.size() == 5) {
        check(reply[2] >= 1 && reply[2] <= 4, "exception code outside 1..4");
        return;
    }
    check(reply[1] == function, "reply carries another function");
    // A request the drive takes whole is one a receiver on the bus frames the
    // same way, so a drive that skips it skips exactly its bytes.
    check(drivesim::requestFrameLength(req.data()) == int(req.size()),
          "request taken at another length than it is framed");
    if (function == 3 || function == 4) {
        check(function == 3 || inputRegisters, "input registers read by a drive that does not know them");
        const int count = word(&req[4]);
        check(req.size() == 8, "read answered although its length is wrong");
        check(count >= 1 && count <= 125, "read of a bad count answered");
        check(reply[2] == 2 * count && reply.size() == std::size_t(5 + 2 * count),
              "read reply does not hold the registers asked for");
    } else if (function == 6 || function == 16) {
        check(reply.size() == 8, "write reply of wrong length");
        for (int i = 2; i < 6; ++i)
            check(reply[std::size_t(i)] == req[std::size_t(i)], "write reply does not echo the request");
        if (function == 16)
            check(req.size() == std::size_t(9 + 2 * word(&req[4])), "block write of wrong length taken");
    } else {
        fail("unknown function answered as if done");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool strict = data[0] & 1;
    const int replyStation = (data[0] & 2) ? 1 + (data[0] >> 3) % 247 : -1;
    const bool inputRegisters = data[0] & 4;
    drivesim::DriveModel model;
    auto now = drivesim::DriveModel::Clock::time_point{} + std::chrono::hours(1);
    size_t pos = 1;
    while (pos < size) {
        const size_t n = data[pos++];
        if (n < 2 || n > 254 || pos + n > size)
            break;
        std::vector<uint8_t> req(data + pos, data + pos + n);
        pos += n;
        const uint16_t crc = modbuscrc::crc16(req.data(), req.size());
        req.push_back(static_cast<uint8_t>(crc & 0xFF));
        req.push_back(static_cast<uint8_t>(crc >> 8));
        const int from = replyStation >= 0 ? replyStation : req[0];
        const bool broadcast = drivesim::isBroadcast(req.data(), strict);
        const std::vector<uint8_t> reply =
            drivesim::answerRequest(model, req.data(), int(req.size()), from, broadcast, now,
                                    inputRegisters);
        if (broadcast)
            check(reply.empty(), "a broadcast was answered");
        else
            checkReply(req, reply, from, inputRegisters);
        now += std::chrono::milliseconds(7);
    }
    return 0;
}
