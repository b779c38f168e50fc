/*
 * Splits a command line into positional words, options with a value and flags, then turns option
 * text into checked numbers. parse() fills an Args by the two name sets its caller passes, and the
 * helpers after it read option text from there. Values stay raw text in Args, so a bad number
 * shows up only when a helper converts it. Text that does not fit ends in a UsageError.
 */
#include "cli/CliArgs.h"

namespace cli {

QString Args::required(const QString &name) const
{
    if (!values.contains(name))
        throw UsageError(QStringLiteral("missing --%1").arg(name));
    return values.value(name);
}

Args parse(const QStringList &args, const QSet<QString> &valued, const QSet<QString> &flags)
{
    Args a;
    bool optionsEnd = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        // A lone "-" is a word, and after "--" so is everything else: "-- -x" yields the word
        // "-x".
        if (optionsEnd || arg == QLatin1String("-") || !arg.startsWith(u'-')) {
            a.words << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        // One dash or two give the same name, so "-port" and "--port" are one option. Only the
        // first '=' separates: "--o=a=b" stores "a=b" under "o".
        QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
        QString value;
        bool inlineValue = false;
        if (const qsizetype eq = name.indexOf(u'='); eq >= 0) {
            value = name.mid(eq + 1);
            name.truncate(eq);
            inlineValue = true;
        }
        if (valued.contains(name)) {
            if (!inlineValue) {
                if (i + 1 >= args.size())
                    throw UsageError(QStringLiteral("%1 needs a value").arg(arg));
                // The next argument is taken whatever it looks like, so a value may begin with a
                // dash. Advancing i keeps it from being read again as a word or option.
                value = args[++i];
            }
            // An option given twice keeps its last value.
            a.values.insert(name, value);
        } else if (flags.contains(name) && !inlineValue) {
            a.flags.insert(name);
        } else {
            throw UsageError(QStringLiteral("unknown option %1").arg(arg));
        }
    }
    return a;
}

QList<int> deviceList(const QString &text)
{
    QList<int> devices;
    for (const QString &part : text.split(u',')) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        // An empty part fails the conversion, so "" and "1,,2" are refused, while trimming lets
        // "1, 2" pass.
        if (!ok || n < 0 || n > 247)
            throw UsageError(QStringLiteral("bad device number \"%1\" (0..247)").arg(part));
        if (devices.contains(n))
            throw UsageError(QStringLiteral("device %1 given twice").arg(n));
        devices << n;
    }
    return devices;
}

int integerOption(const Args &a, const QString &name, int fallback, int lo, int hi)
{
    // The fallback is returned as it is, without the check against lo and hi.
    if (!a.values.contains(name))
        return fallback;
    bool ok = false;
    const int n = a.values.value(name).toInt(&ok);
    if (!ok || n < lo || n > hi)
        throw UsageError(QStringLiteral("--%1 takes a number from %2 to %3").arg(name).arg(lo).arg(hi));
    return n;
}

} // namespace cli
