#include "ui/DialogUnits.h"

#include <QFontMetrics>
#include <QWidget>
#include <cstdint>

namespace dlgunits {

int mulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1; // no scale at all: a result no caller takes for a size
    const std::int64_t p = std::int64_t(a) * b;
    const bool negative = (p < 0) != (c < 0);
    const std::int64_t ap = p < 0 ? -p : p;
    const std::int64_t ac = c < 0 ? -std::int64_t(c) : c;
    const std::int64_t q = (ap + ac / 2) / ac;
    return static_cast<int>(negative ? -q : q);
}

QSize baseUnits(const QFont &font)
{
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetrics fm(font);
    const int width = fm.horizontalAdvance(letters);
    // (total / 26 + 1) / 2: the average over 52 letters, rounded.
    return QSize((width / 26 + 1) / 2, fm.height());
}

int xToPixels(const QFont &font, int x) { return mulDiv(x, baseUnits(font).width(), 4); }
int yToPixels(const QFont &font, int y) { return mulDiv(y, baseUnits(font).height(), 8); }

QSize toPixels(const QFont &font, const QSize &du)
{
    const QSize b = baseUnits(font);
    return QSize(mulDiv(du.width(), b.width(), 4), mulDiv(du.height(), b.height(), 8));
}

QRect toPixels(const QFont &font, const QRect &du)
{
    const QSize b = baseUnits(font);
    return QRect(mulDiv(du.x(), b.width(), 4), mulDiv(du.y(), b.height(), 8),
                 mulDiv(du.width(), b.width(), 4), mulDiv(du.height(), b.height(), 8));
}

QFont templateFont()
{
    // Where "MS Sans Serif" is missing, WenQuanYi Micro Hei at 11 pixels
    // stands in: it has the same dialog base units (6 by 13 pixels), so every
    // template keeps the pixel size it was designed for, and it has the
    // Chinese glyphs.
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("WenQuanYi Micro Hei"),
                   QStringLiteral("DejaVu Sans Condensed")});
    f.setPixelSize(11);
    return f;
}

void place(QWidget *control, const QFont &font, int x, int y, int w, int h)
{
    control->setGeometry(toPixels(font, QRect(x, y, w, h)));
}

} // namespace dlgunits
