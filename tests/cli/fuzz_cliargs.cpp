// axtune-cli's command-line reader on arbitrary argument lists: it either
// refuses the line as a usage error or gives back exactly what was asked,
// every word and every option of the line accounted for, only known options,
// and device lists of distinct station numbers 0..247. The same words as a
// help request give one command's part of a usage text or nothing, and as
// table names of a drive database only models named by them.
//
// Input: arguments separated by NUL bytes.
#include "cli/CliArgs.h"
#include "cli/CommandHelp.h"
#include "cli/DriveModels.h"

#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_cliargs: %s\n", what);
        std::abort();
    }
}

const char kUsage[] = "usage: axtune-cli COMMAND\n"
                      "\n"
                      "Drive commands (--port P):\n"
                      "  params read  [-o FILE]   read\n"
                      "                           (stdout)\n"
                      "  alarms [--clear]         alarms\n"
                      "\n"
                      "Defaults: --baud 9600\n"
                      "  --help\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    QStringList args;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QByteArray &part : bytes.split('\0'))
        args << QString::fromUtf8(part);
    const QSet<QString> valued{QStringLiteral("port"), QStringLiteral("device"), QStringLiteral("o")};
    const QSet<QString> flags{QStringLiteral("each"), QStringLiteral("save")};
    try {
        const cli::Args a = cli::parse(args, valued, flags);
        for (auto it = a.values.begin(); it != a.values.end(); ++it)
            check(valued.contains(it.key()), "an unknown valued option was taken");
        for (const QString &f : a.flags)
            check(flags.contains(f), "an unknown flag was taken");
        check(a.words.size() + a.values.size() + a.flags.size() <= args.size(), "more than was given");
        for (const QString &w : a.words)
            check(args.contains(w), "a word that was not on the line");
        if (a.values.contains(QStringLiteral("device"))) {
            try {
                const QList<int> devices = cli::deviceList(a.value(QStringLiteral("device")));
                check(!devices.isEmpty(), "an empty device list");
                for (int i = 0; i < devices.size(); ++i) {
                    check(devices[i] >= 0 && devices[i] <= 247, "a station outside 0..247");
                    check(devices.indexOf(devices[i]) == i, "a station twice");
                }
            } catch (const cli::UsageError &) {
            }
        }
    } catch (const cli::UsageError &e) {
        check(!e.text().isEmpty(), "a usage error without a reason");
    }
    const QString help = cli::commandHelp(QString::fromLatin1(kUsage), args);
    check(help.isEmpty() || (help.startsWith(QStringLiteral("usage: axtune-cli ")) && help.contains(QStringLiteral("\n  "))),
          "a help text without the usage line or an entry");
    check(help.isEmpty() || args.value(0) == QLatin1String("params") || args.value(0) == QLatin1String("alarms"),
          "help for a command the usage does not have");
    for (const QString &model : cli::modelsIn(args))
        check(args.contains(QStringLiteral("ParametersTable") + model), "a model no table name gives");
    return 0;
}
