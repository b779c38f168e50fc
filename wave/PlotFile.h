#pragma once
// A plotting window's wave files, the same for the wave monitor and the trial
// run: the load that shows a file in the plot and the save of the plot's
// curves, with the boxes the user sees. What differs between the windows
// (the time axis's caption, the interval's width, lines before time 0) is
// passed in.

#include "wave/WaveFile.h"

#include <QString>

#include <optional>

class Plotix;
class QWidget;

namespace plotfile {

// Reads path and checks it (wavefile::load, then the window's rules); a
// refused file is told in a box titled "读取波形" and leaves the plot as it
// was. A good one is shown in the plot from its overview (waveplot::showFile,
// xUnits under the time axis) and given back, its interval as the window
// takes it; the show flags and the refresh are the caller's.
std::optional<wavefile::Content> load(QWidget *parent, Plotix &plot, const QString &path,
                                      const wavefile::PlotRules &rules, const QString &xUnits);

// Writes the plot's curves to path under header (its time of saving,
// interval, point count, names and written flags; the rows are the plot's,
// only the shown time range with shownOnly). A plot without points, or a
// file that could not be written (the previous one stays as it was), is
// told in a box titled "保存波形"; true when the file was written.
bool save(QWidget *parent, Plotix &plot, const QString &path, wavefile::Content header, bool shownOnly);

// The message of a wave file that could not be written.
QString saveFailureText(const QString &path, const QString &error);

} // namespace plotfile
