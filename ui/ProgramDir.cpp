/*
 * Finds the program's directory and the data files that belong to it. The program path is asked
 * for at each call, from a replaceable source or else from Qt.
 */
#include "ui/ProgramDir.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace programdir {

namespace {
std::function<QString()> &programPathSource()
{
    static std::function<QString()> source;
    return source;
}
} // namespace

QString CutLastComponent(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // "/usr/bin/axtune" gives "/usr/bin"; a path without a slash comes back whole.
    return slash < 0 ? path : path.left(slash);
}

void setProgramPathSource(std::function<QString()> source)
{
    programPathSource() = std::move(source);
}

QString GetExeDir()
{
    const QString path = programPathSource() ? programPathSource()()
                                             : QCoreApplication::applicationFilePath();
    return CutLastComponent(path);
}

QString DataFile(const QString &name)
{
    const QString dir = GetExeDir();
    const QString beside = dir + u'/' + name;
    if (QFileInfo(beside).isFile())
        return beside;
    // From "/usr/bin" this looks in "/usr/share/axtune/".
    const QString installed = CutLastComponent(dir) + QStringLiteral("/share/axtune/") + name;
    // With the file in neither place the path beside the program is returned, so a caller must
    // still check that it exists.
    return QFileInfo(installed).isFile() ? installed : beside;
}

} // namespace programdir
