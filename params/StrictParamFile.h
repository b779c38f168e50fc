#pragma once
// The parameter file as the command line takes it: every line is checked
// before any value reaches a drive, and a file with anything unexpected in it
// is refused whole, with the file, the line number and the line.
//
// The rule: every line that is not blank is either a comment (its first
// non-blank character is "#") or "address=value" with decimal integers
// (blanks around each part allowed, a sign before the value allowed). The
// address lies in the model's table (0..count-1) and appears once in the
// file; the value lies in the range of the address's row in the drive
// database and fits a 16-bit register. At least one such line. Lines end with
// CR LF, LF or CR alone. UTF-8 (a byte order mark is skipped) and UTF-16 with
// a byte order mark are read; a file that still holds NUL characters (UTF-16
// without a byte order mark) is refused.
//
// The window's reader (params/ParamFile.h) is the lenient one; every file the
// program writes reads with both.

#include "params/ParamFile.h"
#include "params/ParamSlots.h"

#include <QByteArrayView>
#include <QString>

#include <array>

namespace strictparamfile {

// A parameter file is a few kilobytes; anything beyond this is refused unread.
constexpr qint64 kMaxBytes = 1 << 20;

struct Contents {
    paramfile::Values values{};                // the file's value at each address it names
    std::array<bool, kParamSlotCount> named{}; // the addresses it names
    int lines = 0;                             // its parameter lines
};

// The bytes of a file, name being how the messages call it. True with the
// file's contents; false with the reason in error (contents then unchanged).
// The ranges are table's m_nMin/m_nMax of the addresses 0..count-1.
bool Parse(QByteArrayView bytes, const QString &name, const CParamSlots &table, int count,
           Contents &contents, QString *error);

// Reads the file at path once ("-": standard input) and parses it.
bool Load(const QString &path, const CParamSlots &table, int count, Contents &contents,
          QString *error);

} // namespace strictparamfile
