#pragma once
// Why a drive call failed, in the words the windows show: the link's own
// cause (no answer, a garbled reply, the port gone) or the drive's refusal
// by its Modbus exception code.

#include <QString>

class CLinkError;
class CLinkport;

namespace linkfailure {

// The cause of e; link (may be null) tells a port that went away from one
// that was never open or is offline.
QString causeText(const CLinkError &e, CLinkport *link);

} // namespace linkfailure
