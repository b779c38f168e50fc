#pragma once
// The parameter file (*.para): one line "address=value\r\n" per parameter,
// for the addresses 0..n-1 in order, values as signed decimal numbers.
//
// Reading applies each line whose address lies in 0..n-1 to the values, in
// file order (a later line wins); any other line is skipped. Saving goes
// through QSaveFile, so a failed write leaves the previous file as it was.

#include "params/ParamSlots.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace paramfile {

using Values = std::array<std::int32_t, kParamSlotCount>;

// The file's bytes for the values of the addresses 0..n-1 (n at most 200).
QByteArray Format(const Values &values, int n);

// One line without its line end: "address=value" with both numbers by the
// decimal text rule. True when it set a value; false when it has no "=", the
// "=" comes first, or the address lies outside 0..n-1.
bool ApplyLine(QByteArrayView line, int n, Values &values);

// Every line of text: a line feed ends a line, a carriage return before it
// belongs to the line end. Returns the number of lines that set a value.
int Apply(QByteArrayView text, int n, Values &values);

// Writes the file; false with a reason in error when it could not be written
// whole (the previous file, if any, is then kept as it was).
bool Save(const QString &path, const Values &values, int n, QString *error);

// Reads the file into values; false with a reason in error when it cannot
// be opened or read, and then no value changes.
bool Load(const QString &path, int n, Values &values, QString *error);

} // namespace paramfile
