#pragma once
// Text-to-number rule used by every field of the program: leading white space
// is skipped, one optional sign is taken, then the decimal digits up to the
// first other character. Text without digits gives 0. The result is a signed
// 32-bit number; a value beyond that range saturates at INT32_MIN/INT32_MAX
// (what strtol does for long, rather than the undefined wrap of atoi).
//
// Header-only, Qt Core only: the windows, the plain modules and the command
// line read numbers by the same rule.

#include <QStringView>
#include <cstdint>
#include <limits>
#include <string_view>

namespace decimaltext_detail {

// From the first digit on: digits up to the first other character, as a
// magnitude in 64 bits that stops growing once it is past the 32-bit range,
// so arbitrarily long digit runs cannot overflow; saturated with its sign.
template <class Digit> std::int32_t digitsToInt(qsizetype i, qsizetype n, bool negative, Digit digit)
{
    constexpr std::int64_t limit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    std::int64_t magnitude = 0;
    for (int d; i < n && (d = digit(i)) >= 0; ++i)
        if (magnitude <= limit)
            magnitude = magnitude * 10 + d;
    if (negative)
        return magnitude >= limit ? std::numeric_limits<std::int32_t>::min()
                                  : static_cast<std::int32_t>(-magnitude);
    return magnitude >= limit ? std::numeric_limits<std::int32_t>::max()
                              : static_cast<std::int32_t>(magnitude);
}

} // namespace decimaltext_detail

inline std::int32_t DecimalToInt(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    return decimaltext_detail::digitsToInt(i, n, negative, [text](qsizetype k) {
        const char16_t c = text[k].unicode();
        return c >= u'0' && c <= u'9' ? int(c - u'0') : -1;
    });
}

// The same rule on the bytes of a file, read without making text of them
// first; the white space skipped is ASCII's (space, tab to carriage return).
inline std::int32_t DecimalToInt(std::string_view bytes)
{
    qsizetype i = 0;
    const qsizetype n = qsizetype(bytes.size());
    while (i < n && (bytes[i] == ' ' || (bytes[i] >= '\t' && bytes[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < n && (bytes[i] == '+' || bytes[i] == '-')) {
        negative = bytes[i] == '-';
        ++i;
    }
    return decimaltext_detail::digitsToInt(i, n, negative, [bytes](qsizetype k) {
        const char c = bytes[k];
        return c >= '0' && c <= '9' ? int(c - '0') : -1;
    });
}
