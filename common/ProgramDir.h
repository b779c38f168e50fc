#pragma once
// The program directory: where the drive database and the Settings folder
// lie, beside the running program. An installed program (no database beside
// it, the sample in ../share/axtune/) keeps them where Linux keeps a user's
// files instead: the user's copy of the database in $XDG_DATA_HOME/Axtune/,
// the settings in $XDG_CONFIG_HOME/Axtune/. Header-only, Qt Core only: the
// windows, the plain modules and the command line find them the same way.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <functional>

namespace programdir {

namespace detail {
inline std::function<QString()> &programPathSource()
{
    static std::function<QString()> source;
    return source;
}
inline QString &chosenDatabase()
{
    static QString path;
    return path;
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

// The program runs installed: no drive database beside it, the installed
// sample in ../share/axtune/ from its folder.
inline bool RunsInstalled()
{
    const QString dir = GetExeDir();
    return !QFileInfo(dir + QStringLiteral("/LumoDB.db")).isFile() &&
           QFileInfo(CutLastComponent(dir) + QStringLiteral("/share/axtune/LumoDB.db")).isFile();
}

// The file the program reads and writes for a data file: DataFile(name) when
// it runs from its folder; installed, the user's copy
// $XDG_DATA_HOME/Axtune/name (~/.local/share/Axtune/name), made from the
// installed sample the first time and never replaced after, so an update of
// the package keeps what the user saved. The copy is written under another
// name and renamed, so a copy cut short is never taken for the user's. When
// it cannot be made, the installed sample.
inline QString UserDataFile(const QString &name)
{
    const QString sample = DataFile(name);
    if (!RunsInstalled())
        return sample;
    const QString dir =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Axtune");
    const QString copy = dir + u'/' + name;
    if (QFileInfo(copy).isFile())
        return copy;
    const QString part = copy + QStringLiteral(".part");
    QFile::remove(part);
    if (QDir().mkpath(dir) && QFile::copy(sample, part) &&
        QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther) &&
        QFile::rename(part, copy))
        return copy;
    QFile::remove(part);
    // Another program made the copy meanwhile.
    return QFileInfo(copy).isFile() ? copy : sample;
}

// The settings file: Settings/Setting.ini beside the program when it runs
// from its folder; installed, $XDG_CONFIG_HOME/Axtune/Setting.ini
// (~/.config/Axtune/Setting.ini), its folder made when missing.
inline QString SettingsFile()
{
    if (!RunsInstalled())
        return GetExeDir() + QStringLiteral("/Settings/Setting.ini");
    const QString dir =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Axtune");
    QDir().mkpath(dir);
    return dir + QStringLiteral("/Setting.ini");
}


// The drive database for this run: the one given by --db PATH, else the one
// AXTUNE_DB names, else the user's (UserDataFile). An empty path restores the
// lookup.
inline void ChooseDatabase(const QString &path) { detail::chosenDatabase() = path; }

// The database given for this run (--db, else AXTUNE_DB); empty when none was.
inline QString GivenDatabase()
{
    const QString &chosen = detail::chosenDatabase();
    return chosen.isEmpty() ? qEnvironmentVariable("AXTUNE_DB") : chosen;
}

inline QString DatabaseFile()
{
    const QString given = GivenDatabase();
    return given.isEmpty() ? UserDataFile(QStringLiteral("LumoDB.db")) : given;
}

// Takes "--db PATH" or "--db=PATH" out of a program's arguments and chooses
// that database (a PATH beginning with '-' needs the --db= form). Returns what is wrong with the option (no path after it),
// else an empty text; the last --db wins.
inline QString TakeDatabaseOption(QStringList &args)
{
    for (qsizetype i = 0; i < args.size();) {
        const QString &a = args[i];
        if (a == QLatin1String("--db")) {
            // An option after it ("--db --model KTB") is no path.
            if (i + 1 >= args.size() || args[i + 1].isEmpty() || args[i + 1].startsWith(u'-'))
                return QStringLiteral("option --db needs a database file");
            ChooseDatabase(args[i + 1]);
            args.remove(i, 2);
        } else if (a.startsWith(QLatin1String("--db="))) {
            if (a.size() == 5)
                return QStringLiteral("option --db needs a database file");
            ChooseDatabase(a.mid(5));
            args.remove(i);
        } else {
            ++i;
        }
    }
    return QString();
}

// Why the database given for this run cannot be used (missing, a folder,
// unreadable), or an empty text when it can or none was given. Opening checks
// the content; this is the check a program makes before any window or command.
inline QString GivenDatabaseProblem()
{
    const QString path = GivenDatabase();
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("%1: no such file").arg(path);
    if (!info.isFile())
        return QStringLiteral("%1: not a file").arg(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: cannot be read (%2)").arg(path, f.errorString());
    return QString();
}

} // namespace programdir
