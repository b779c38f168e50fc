#pragma once
// The parameter table of a drive model in the drive database: reading it into
// the parameter slots, and writing the common flags back.
//
// Both run one connection cycle of their own (params/DriveDatabase.h) and
// return what went wrong as the messages the user is to read, in order: the
// parameter window shows each in a box of its own, the command line prints
// them. Plain code: no window, no box.

#include "params/ParamSlots.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace paramtable {

// "ParametersTable" followed directly by the model name; the empty model
// reads "ParametersTable".
QString TableName(const QString &model);

// The database error of a table with two records for one address.
QString DuplicateAddressText(const QString &model, int address);

// A range "min~max": the numbers around the first "~", by the decimal text
// rule. No "~", or one at the start: 0 and 32767.
void ParseScope(QStringView scope, std::int32_t &min, std::int32_t &max);

// What a read of a model's table brought.
struct TableRead {
    // The number of records stored; set only when the read ran to its end.
    std::optional<std::uint16_t> count;
    // The messages for the user, in the order they arose (one box each).
    QStringList messages;
};

// Reads the model's table into the paramSlots. Each record fills the slot of its
// Address: number, name, range, default, unit, remark and attribute word, and
// sets the value to 0. Records whose Address lies outside 0..199, and records
// beyond the 200th stored, are skipped; one message says how many (the count
// is set all the same). A second record for an address is a database error:
// the read stops there and a message names the address. A failed read keeps
// what the records before it stored.
TableRead LoadParamTable(const QString &model, CParamSlots &paramSlots);

// A row of the parameter list as the write-back sees it: the text of its
// first column (the address) and its check box.
struct ListedRow {
    QString addressText;
    bool checked = false;
};

// For every listed row, copies its check box into bit 0 of the slot's
// attribute word and writes the word into the model's table. Stops at the
// first database error and returns its message; the words changed before it
// stay changed. Nothing when every word was written.
// Why the model's table cannot take the attribute words (a read-only or
// locked database file, no table), found by a write that changes nothing in
// a transaction that is rolled back; nothing when it can.
std::optional<QString> AttributesWriteProblem(const QString &model);

std::optional<QString> SaveAttributes(const QString &model, CParamSlots &paramSlots,
                                      const QList<ListedRow> &rows);

} // namespace paramtable
