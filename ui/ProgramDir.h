#pragma once
// The program directory: where the drive database and the Settings folder
// lie, beside the running program; an installed program finds its database
// in ../share/axtune/ from its own folder instead.

#include <QString>
#include <functional>

namespace programdir {

// The running program's path cut before its last path separator, without a
// trailing one.
QString GetExeDir();
// A data file of the program (LumoDB.db): beside the program when it lies
// there (the build folder, a program folder of its own), else where an
// installation keeps it, ../share/axtune/name from the program's folder, so
// an installation works under any prefix. When neither exists, the path
// beside the program.
QString DataFile(const QString &name);
// A path without its last component; a path without a separator is kept.
QString CutLastComponent(const QString &path);
// Where the running program's path comes from; by default the system's report
// of the executable. A test points it at a program path of its own (null
// restores the default).
void setProgramPathSource(std::function<QString()> source);

} // namespace programdir
