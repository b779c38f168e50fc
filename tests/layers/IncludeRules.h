#pragma once
// The floors of the source tree and which folder may include which, checked on
// every #include line of the tree:
//   top of app/  ->  link/ params/ alarms/ wave/ trial/  ->  ui/  ->  plot/ linkport/ common/
//   cli/  ->  the plain part of params/ alarms/ wave/ trial/  ->  linkport/ common/
// (plot/ too, for the command line's picture of a wave file)
// A feature folder includes another only where it builds on it (alarms/ on the
// drive database access of params/, trial/ on the signal list and wave file of
// wave/ and on the parameter table of params/ for its units), never on a window; only the view includes the windows' headers. The
// simulator (sim/) and the published ports (simports/) stand beside the
// program: sim/ is included by tests and benchmarks only.

#include <QSet>
#include <QString>
#include <QStringList>

namespace layers {

// What the tree's build says about its files: the sources of the plain
// modules (the part of a feature folder that links Qt Core and Sql only) and
// the header names of Qt Gui and Qt Widgets, which a plain module never
// includes.
struct BuildFacts {
    QSet<QString> plainFiles; // "params/ParamFile.h", ...
    QSet<QString> guiHeaders; // "QWidget", "QColor", ...
};

// Reads the build's list of plain sources (one path below the source tree a
// line) and the header names in the given Qt include folders.
BuildFacts readBuildFacts(const QString &plainList, const QStringList &guiIncludeDirs);

// The floor a file or an include belongs to: "app", "ui", "link", ...,
// "tests/<folder>", "bench"; empty for a path of no floor.
QString floorOf(const QString &path);

// Whether a file of one floor may include the given header ("folder/File.h");
// why not in *reason.
// With the build's facts, a plain file also includes only plain files,
// linkport/ and common/, and the command line only the plain part of a
// feature folder.
bool mayInclude(const QString &file, const QString &header, QString *reason = nullptr,
                const BuildFacts *facts = nullptr);
// Whether a file may include the system header <header>: a plain file no
// header of Qt Gui or Qt Widgets.
bool maySystemInclude(const QString &file, const QString &header, const BuildFacts &facts,
                      QString *reason = nullptr);

// Every forbidden include below root, as "file:line: includes \"header\": reason".
QStringList violations(const QString &root, const BuildFacts *facts = nullptr);

} // namespace layers
