#pragma once
// Colours as the drive tools have always stored them: 0x00BBGGRR numbers.

#include <QColor>
#include <cstdint>

using COLORREF = std::uint32_t;

namespace colorref {

constexpr COLORREF rgb(int r, int g, int b)
{
    return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16);
}

inline QColor toQColor(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

inline COLORREF fromQColor(const QColor &c)
{
    return rgb(c.red(), c.green(), c.blue());
}

} // namespace colorref
