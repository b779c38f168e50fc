#pragma once
// The program directory: where the drive database and the Settings folder
// lie, beside the running program. Header-only, Qt Core only: the windows,
// the plain modules and the command line find the database the same way.

#include <QCoreApplication>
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

} // namespace programdir
