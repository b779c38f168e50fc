#pragma once
// Register numbers belong in the drive's register map (common/DriveRegisters.h).
// This finds the drive calls whose register argument is written as a number
// instead: the link's own calls (ReadValue, WriteValue, WriteRegister(s),
// BatchRead, BatchWrite), the link helpers with one retry (linkretry::readValue
// and the rest), the 32-bit pairs (ReadLong, WriteLong), the command line's
// drive link (link.read, link.write, ...), the trial pages' register edits
// (showRegister, writeRegister, readRegister) and the simulated drive's test
// access (peek, poke). A register is "written as a number" when the argument,
// casts and parentheses taken off, is an integer literal or starts with one
// ("10000 + 2 * k", "20 * k"), or a constant that some file outside the map
// defines as a number (constexpr std::uint16_t kEnable = 95;), which moves
// the number without naming it in the map; a register of the map
// (drivereg::...) or a variable with an offset ("first + 1") is fine.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace registerliterals {

struct Hit {
    int line = 0;     // 1-based, the line of the call's name
    QString call;     // "ReadValue", "linkretry::readValue", "link.write"
    QString argument; // the register argument as written
};

// The constants a source text defines as a whole number with constexpr
// ("kEnable" -> "95"), chains such as "kA = 1, kB = 2" included.
QHash<QString, QString> numberConstants(const QString &source);

// The calls of one source text that name a register by a number, directly
// or through one of its own number constants or those of others (by
// unqualified name). Comments and string literals are not looked at.
QList<Hit> literalRegisterCalls(const QString &source, const QHash<QString, QString> &others = {});

// Every such call in the .cpp and .h files of the given paths below root
// (folders or single files, relative to root), as
// "path:line: call takes register N as a number"; common/DriveRegisters.h is
// skipped. The number constants are gathered from every folder of root
// (tests and build trees apart), so a constant defined in a folder not yet
// covered is seen where a covered one uses it. A path that does not exist is reported too, so the list cannot
// go stale unseen.
QStringList violations(const QString &root, const QStringList &paths);

} // namespace registerliterals
