#pragma once
// The parameter file (*.para): one line "address=value\r\n" per parameter,
// for the addresses 0..n-1 in order, values as signed decimal numbers.
//
// Reading applies each line whose address lies in 0..n-1 to the values, in
// file order (a later line wins). A line whose address is no decimal number
// (a comment such as "# P0-17=1 was too soft", a heading) is skipped and
// counted as unrecognised, as is a line without "=" or with nothing before
// it; blank lines and addresses beyond the table are passed over silently, so
// a file of a larger table reads as before. The value keeps the lenient rule
// of the program's fields (its leading digits). Saving goes through
// QSaveFile, so a failed write leaves the previous file as it was.

#include "params/ParamSlots.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace paramfile {

using Values = std::array<std::int32_t, kParamSlotCount>;

// The file's bytes for the values of the addresses 0..n-1 (n at most 200).
QByteArray Format(const Values &values, int n);

// What a line did.
enum class LineUse {
    Applied,     // it set a value
    Ignored,     // blank, or an address outside 0..n-1
    Unrecognised // no "=", nothing before it, or an address that is no decimal number
};

// One line without its line end: "address=value", the address a decimal
// number between blanks, the value by the decimal text rule. An applied
// line puts its address into *address when given.
LineUse ApplyLine(QByteArrayView line, int n, Values &values, int *address = nullptr);

// Which addresses a read set (true), whatever value it set them to.
using Addresses = std::array<bool, kParamSlotCount>;

// The unrecognised lines of a read: how many, and the numbers (from 1) of
// the first kKeptLines of them.
struct Unrecognised {
    static constexpr int kKeptLines = 1000;
    qint64 count = 0;
    QList<qint64> lines;
};

// Every line of text: a line feed, a carriage return and line feed, or a
// carriage return alone ends a line; a UTF-8 byte order mark at the start is
// no part of the first. A line of more than kMaxLineBytes bytes is
// unrecognised. Returns the number of lines that set a value.
constexpr qsizetype kMaxLineBytes = 4096;
// applied, when given, gets the addresses the text set.
int Apply(QByteArrayView text, int n, Values &values, Unrecognised *unrecognised = nullptr,
          Addresses *applied = nullptr);

// Writes the file; false with a reason in error when it could not be written
// whole (the previous file, if any, is then kept as it was).
bool Save(const QString &path, const Values &values, int n, QString *error);

// Reads the file into values as Apply does; false with a reason in error
// when it cannot be opened or read, and then no value changes. applied, when
// given, tells the addresses the file set.
bool Load(const QString &path, int n, Values &values, QString *error,
          Unrecognised *unrecognised = nullptr, Addresses *applied = nullptr);

} // namespace paramfile
