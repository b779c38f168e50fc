#pragma once
// The program directory: where the drive database and the Settings folder
// lie, beside the running program; an installed program finds its database
// in ../share/axtune/ from its own folder instead (DataFile). Header-only, Qt Core only: the windows,
// the plain modules and the command line find the database the same way.

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>
#include <functional>

namespace programdir {

namespace detail {
inline std::function<QString()> &programPathSource()
{
    static std::function<QString()> source;
    return source;
}
} // namespace detail

// A path without its last component; a path without a separator is kept.
inline QString CutLastComponent(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.left(slash);
}

// Where the running program's path comes from; by default the system's report
// of the executable. A test points it at a program path of its own (null
// restores the default).
inline void setProgramPathSource(std::function<QString()> source)
{
    detail::programPathSource() = std::move(source);
}

// The running program's path cut before its last path separator, without a
// trailing one.
inline QString GetExeDir()
{
    const auto &source = detail::programPathSource();
    return CutLastComponent(source ? source() : QCoreApplication::applicationFilePath());
}

// A data file of the program (LumoDB.db): beside the program when it lies
// there (the build folder, a program folder of its own), else where an
// installation keeps it, ../share/axtune/name from the program's folder, so
// an installation works under any prefix. When neither exists, the path
// beside the program.
inline QString DataFile(const QString &name)
{
    const QString dir = GetExeDir();
    const QString beside = dir + u'/' + name;
    if (QFileInfo(beside).isFile())
        return beside;
    const QString installed = CutLastComponent(dir) + QStringLiteral("/share/axtune/") + name;
    return QFileInfo(installed).isFile() ? installed : beside;
}

} // namespace programdir
