#pragma once
// The parameter table of a drive model in the drive database: reading it into
// the parameter slots, and writing the common flags back.
//
// Both run one connection cycle of their own (params/DriveDatabase.h) and report
// every failure to the user in a message box through the dialog seam, with
// boxParent as the parent.

#include "params/ParamSlots.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <cstdint>

class QWidget;

namespace paramtable {

// "ParametersTable" followed directly by the model name; the empty model
// reads "ParametersTable".
QString TableName(const QString &model);

// The database error of a table with two records for one address.
QString DuplicateAddressText(const QString &model, int address);

// A range "min~max": the numbers around the first "~", by the decimal text
// rule. No "~", or one at the start: 0 and 32767.
void ParseScope(QStringView scope, std::int32_t &min, std::int32_t &max);

// Reads the model's table into the paramSlots. Each record fills the slot of its
// Address: number, name, range, default, unit, remark and attribute word, and
// sets the value to 0. paramCount becomes the number of records stored, but
// only when the read runs to its end. Records whose Address lies outside
// 0..199, and records beyond the 200th stored, are skipped; the user is told
// once how many. A second record for an address is a database error: the
// read stops there and the user is told which address. A failed read keeps
// what the records before it stored.
void LoadParamTable(QWidget *boxParent, const QString &model, CParamSlots &paramSlots,
                    std::uint16_t &paramCount);

// A row of the parameter list as the write-back sees it: the text of its
// first column (the address) and its check box.
struct ListedRow {
    QString addressText;
    bool checked = false;
};

// For every listed row, copies its check box into bit 0 of the slot's
// attribute word and writes the word into the model's table. Stops at the
// first database error; the words changed before it stay changed.
void SaveAttributes(QWidget *boxParent, const QString &model, CParamSlots &paramSlots,
                    const QList<ListedRow> &rows);

} // namespace paramtable
