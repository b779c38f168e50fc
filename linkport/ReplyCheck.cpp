/*
 * Sorts what comes back from an exchange into a LinkFailure or nothing. Errors libmodbus reports
 * through errno are mapped by failureFromErrno; a frame it did deliver goes through checkReply,
 * which compares it with the raw request bytes. The checks run from station to function to length
 * and content, so the failure names the first thing that differs.
 */
#include "linkport/ReplyCheck.h"

#include <modbus.h>

#include <algorithm>
#include <cerrno>

namespace linkport {

namespace {

// Modbus words travel high byte first: 0x01 0x2C gives 300.
std::uint16_t getWord(const std::uint8_t *p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

} // namespace

const char *exceptionName(int code)
{
    switch (code) {
    case 1: return "illegal function";
    case 2: return "illegal data address";
    case 3: return "illegal data value";
    case 4: return "device failure";
    case 5: return "acknowledge";
    case 6: return "device busy";
    default: return "drive-specific exception";
    }
}

LinkFailure failureFromErrno(int err, int station, int timeoutMs)
{
    // Each branch also keeps err in sysErrno, so a caller can still tell which error lay behind
    // the kind.
    if (err == ETIMEDOUT)
        return {LinkErrorKind::Timeout,
                formatText("no reply from station %d within %d ms", station, timeoutMs), 0, err};
    if (err == EMBBADCRC)
        return {LinkErrorKind::BadCrc,
                formatText("the reply from station %d failed its CRC check", station), 0, err};
    if (err == EMBBADSLAVE)
        return {LinkErrorKind::WrongAddress, formatText("a station other than %d replied", station),
                0, err};
    if (err == EMBBADDATA || err == EMBBADEXC || err == EMBMDATA || err == EMBUNKEXC)
        return {LinkErrorKind::BadFrame, std::string("malformed reply: ") + modbus_strerror(err), 0,
                err};
    // modbus_strerror knows libmodbus's own codes (a short write) as well.
    return {LinkErrorKind::Io, std::string("serial port failed: ") + modbus_strerror(err), 0, err};
}

MaybeFailure checkReply(const std::uint8_t *req, const std::uint8_t *rsp, int length)
{
    const int station = req[0];
    const int function = req[1];
    // libmodbus lets a reply from address 0 through for any station; only the
    // station asked may answer.
    if (length == 0 || rsp[0] != station)
        return LinkFailure{LinkErrorKind::WrongAddress,
                           formatText("station %d replied instead of station %d", rsp[0], station)};
    // An exception reply carries the request's function with the top bit set, so 3 comes back as
    // 0x83. This must be tested before the plain function comparison, which would report the
    // refusal as a malformed frame and so lose the drive's code.
    if (rsp[1] == (function | 0x80)) {
        const int code = rsp[2];
        return LinkFailure{LinkErrorKind::Exception,
                           formatText("station %d refused the request (exception %d)", station,
                                      code) +
                               ": " + exceptionName(code),
                           code};
    }
    if (rsp[1] != function)
        return LinkFailure{LinkErrorKind::BadFrame,
                           formatText("reply with function %d to a request with function %d",
                                      rsp[1], function)};
    // Lengths include the two CRC bytes. A read of 10 registers must give byte count 20 and 25
    // bytes in all. Functions 6 and 16 echo the request's first six bytes (station, function,
    // register, then value or count) and add the CRC, making 8. Other functions pass on station
    // and function alone.
    bool ok = true;
    if (function == 3)
        ok = length == 2 * getWord(req + 4) + 5 && rsp[2] == 2 * getWord(req + 4);
    else if (function == 6 || function == 16)
        ok = length == 8 && std::equal(req, req + 6, rsp);
    if (!ok)
        return LinkFailure{LinkErrorKind::BadFrame,
                           formatText("reply of %d bytes does not answer the request", length)};
    return std::nullopt;
}

bool isMarkerAnswer(const std::uint8_t *rsp, int length)
{
    // Function 4 with the exception bit is 0x84. The station byte is not looked at here.
    return (length == 5 && rsp[1] == (kMarkerFunction | 0x80)) ||
           (length == 7 && rsp[1] == kMarkerFunction && rsp[2] == 2);
}

} // namespace linkport
