#include "ui/ProgramDir.h"

#include <QCoreApplication>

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

} // namespace programdir
