#pragma once
// The floors of the source tree and which folder may include which, checked on
// every #include "..." line of the tree:
//   top of app/  ->  link/ params/ alarms/ wave/ trial/  ->  ui/  ->  plot/ linkport/ common/
// A feature folder includes another only where it builds on it (alarms/ on the
// drive database access of params/, trial/ on the signal list and wave file of
// wave/), never on a window; only the view includes the windows' headers. The
// simulator (sim/) and the published ports (simports/) stand beside the
// program: sim/ is included by tests and benchmarks only.

#include <QString>
#include <QStringList>

namespace layers {

// The floor a file or an include belongs to: "app", "ui", "link", ...,
// "tests/<folder>", "bench"; empty for a path of no floor.
QString floorOf(const QString &path);

// Whether a file of one floor may include the given header ("folder/File.h");
// why not in *reason.
bool mayInclude(const QString &file, const QString &header, QString *reason = nullptr);

// Every forbidden include below root, as "file:line: includes \"header\": reason".
QStringList violations(const QString &root);

} // namespace layers
