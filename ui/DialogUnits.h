#pragma once
// Dialog templates give positions and sizes in dialog units, which scale with
// the dialog's font: a horizontal unit is a quarter of the font's average
// character width, a vertical unit an eighth of its height. The average width
// is taken over "A".."Z" and "a".."z", rounded as the dialog manager does.

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

namespace dlgunits {

// a * b / c in 64 bits, rounded to nearest with halves away from zero, so a
// dialog-unit size scales to the same pixels at every font; -1 when c is 0.
int mulDiv(int a, int b, int c);

// Base units (x: average char width, y: char height) of a font, in pixels.
QSize baseUnits(const QFont &font);

QRect toPixels(const QFont &font, const QRect &du);
QSize toPixels(const QFont &font, const QSize &du);
int xToPixels(const QFont &font, int x);
int yToPixels(const QFont &font, int y);

// The templates' font, "MS Sans Serif", with a face of this system that
// stands in for it where it is missing.
QFont templateFont();

// Places a control at a template rectangle given in dialog units of the
// control's parent font.
void place(QWidget *control, const QFont &font, int x, int y, int w, int h);

} // namespace dlgunits
