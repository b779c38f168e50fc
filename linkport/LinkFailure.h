#pragma once
// The one way the parts of the link report a failed step: a value, not an
// exception. CLinkport turns it into a CLinkError (or a -1) at its API only.

#include "linkport/CLinkport.h"

#include <cstdio>
#include <optional>
#include <string>

namespace linkport {

struct LinkFailure {
    LinkErrorKind kind = LinkErrorKind::Io;
    std::string text;      // what CLinkError::what() says
    int exceptionCode = 0; // the drive's code for LinkErrorKind::Exception
    int sysErrno = 0;      // errno of a failed read, write or poll of the port, else 0
};

// Empty when the step worked.
using MaybeFailure = std::optional<LinkFailure>;

inline LinkFailure portClosedFailure() { return {LinkErrorKind::PortClosed, "port closed"}; }

inline CLinkError toError(const LinkFailure &f)
{
    return CLinkError(f.kind, f.text, f.exceptionCode);
}

[[noreturn]] inline void raise(const LinkFailure &f) { throw toError(f); }

// Failures after which the drive may still send (part of) a reply, so the
// line is settled before the next exchange.
inline bool leavesLineUnsettled(LinkErrorKind kind)
{
    switch (kind) {
    case LinkErrorKind::Timeout:
    case LinkErrorKind::BadCrc:
    case LinkErrorKind::WrongAddress:
    case LinkErrorKind::BadFrame:
    case LinkErrorKind::Io:
        return true;
    default:
        return false;
    }
}

// printf-style text with up to three numbers.
inline std::string formatText(const char *fmt, int a, int b = 0, int c = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, fmt, a, b, c);
    return text;
}

} // namespace linkport
