#pragma once
// The words of the parameter window's transfer messages: which registers,
// which parameters, and where a parameter's range explains a refusal.

#include "params/EachDownload.h"
#include "params/ParamSlots.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace transfertext {

// "寄存器 a" or "寄存器 a~b".
QString registerRange(int first, int last);

// A parameter as the messages name it: "18(P0-18)", the address alone when
// the table gives it no number.
QString parameterName(const CParamSlots &table, int address);

// Whether value, as the drive's 16 bits take it, lies outside the range of
// a parameter the table lists (an address without a name has no range).
bool outsideRange(const CParamSlots &table, int address, std::int32_t value);
// "5000，超出范围 1 ~ 1000", or the value alone when it is within the range.
QString valueAndRange(const CParamSlots &table, int address, std::int32_t value);

// The names of the addresses, at most a few of them and then how many:
// "13(P0-13)、20(P1-00) 等，共 25 个".
QString nameList(const CParamSlots &table, const std::vector<int> &addresses);

// A block the drive refused: its registers, the drive's reason, and each of
// its values outside its parameter's range.
QStringList refusedBlock(const CParamSlots &table, int start, int count, const QString &cause);

// The one message at the end of a one-by-one download that did not write
// everything: where the link stopped it (if it did), then each register the
// drive refused.
QString downloadEachReport(const CParamSlots &table,
                           const std::optional<eachdownload::Failure> &failure,
                           const std::vector<eachdownload::Refusal> &refusals);

} // namespace transfertext
