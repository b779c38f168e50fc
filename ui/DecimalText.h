#pragma once
// Text-to-number rule used by every field of the program: leading white space
// is skipped, one optional sign is taken, then the decimal digits up to the
// first other character. Text without digits gives 0. The result is a signed
// 32-bit number; a value beyond that range saturates at INT32_MIN/INT32_MAX
// (what strtol does for long, rather than the undefined wrap of atoi).

#include <QStringView>
#include <cstdint>
#include <string_view>

std::int32_t DecimalToInt(QStringView text);
// The same rule on the bytes of a file, read without making text of them
// first; the white space skipped is ASCII's (space, tab to carriage return).
std::int32_t DecimalToInt(std::string_view bytes);
