#pragma once
// What axtune_screenshot does on a window's plot, as the user does it with
// the mouse (see ScreenshotSteps.h). Each returns false, with a message on
// stderr, when it cannot be done.

#include <QRectF>
#include <QString>

class Plotix;
class QWidget;

// Opens the context menu of w and chooses its entry named text.
bool chooseMenuEntry(QWidget *w, const QString &text);

// Places cursor A on the sample of channel (1..4) farthest from zero and
// cursor B on the first later sample back within a tenth of that, or on the
// last sample when it never returns; prints both places and the figures of
// every drawn channel.
bool placeCursorsOnPeak(Plotix *plot, int channel);

// Drags a zoom rectangle over the plot from one corner to the other, given
// as fractions of the widget's width and height; prints the shown range.
bool dragZoom(Plotix *plot, const QRectF &fractions);
