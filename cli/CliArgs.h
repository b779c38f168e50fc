#pragma once
// The command line of axtune-cli: command words and positional arguments in
// order, and options, each either with a value ("--port P", "--port=P",
// "-o FILE") or a flag ("--each"). What a command accepts is its own list;
// anything else is a usage error.

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace cli {

// The exit status of axtune-cli, for scripts: these four, and 128 + the
// signal's number when a signal ended a move (see Interrupted, OwnedMove.h).
enum ExitStatus : int {
    kExitOk = 0,       // the work was done
    kExitDiffers = 1,  // params diff: the drive differs from the file (only that)
    kExitUsage = 2,    // a bad command line
    kExitFailed = 3,   // the work failed: a port, a drive, a file
};

// A command line that does not fit its command: exit status 2 and a usage line.
class UsageError : public std::runtime_error
{
public:
    explicit UsageError(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// A failure of the work itself (a port, a drive, a file): exit status 3.
class Failure : public std::runtime_error
{
public:
    explicit Failure(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

struct Args
{
    QStringList words;             // positional arguments, command words first
    QMap<QString, QString> values; // options with a value, by long name ("port", "o")
    QSet<QString> flags;           // options without a value

    QString value(const QString &name, const QString &fallback = QString()) const
    {
        return values.value(name, fallback);
    }
    bool has(const QString &name) const { return values.contains(name) || flags.contains(name); }
    // The value of an option the command cannot do without.
    QString required(const QString &name) const;
};

// Reads args (without the program name). valued: the options that take a
// value; flags: those that do not. Throws UsageError.
Args parse(const QStringList &args, const QSet<QString> &valued, const QSet<QString> &flags);

// "1,2,5" or "3": station numbers 0..247, each once, in the given order.
QList<int> deviceList(const QString &text);

// A whole number in lo..hi, or UsageError naming the option.
int integerOption(const Args &a, const QString &name, int fallback, int lo, int hi);

} // namespace cli
