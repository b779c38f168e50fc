// axtune-cli: the drive tool's work from a shell or a production line's
// script, with the same link, database and file code as the windows and no
// window at all. Exit status: see ExitStatus in CliArgs.h.

#include "cli/CliArgs.h"
#include "cli/CliOutput.h"
#include "cli/CommandHelp.h"
#include "cli/Commands.h"
#include "cli/LocaleText.h"
#include "cli/OwnedMove.h"
#include "common/ProgramDir.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The single source of help text: main() prints it whole for --help and hands it to commandHelp()
// for the help of one command, so a change to its wording or layout can show in both. It is
// decoded as UTF-8 because it holds Chinese signal names, and is then encoded for the locale on
// output. The defaults and exit statuses it states are written out by hand and must be kept in
// step with the code.
const char kUsage[] =
    "usage: axtune-cli COMMAND [ARGS] [OPTIONS]\n"
    "\n"
    "Drive commands (--port P [--baud B] [--parity odd|even|none] --device N[,N...] [--model M]):\n"
    "  params read  [-o FILE.para|-]   read the parameters in blocks of 20 into a parameter file\n"
    "                                  (stdout without -o or with -o -; with several devices -o\n"
    "                                  must hold {device})\n"
    "  params write FILE.para|- [--each] [--save] [--broadcast]\n"
    "                                  write the file's values in blocks of 20 (--each: one by one,\n"
    "                                  register 0 left out), --save: store them in the drive;\n"
    "                                  --broadcast: to --device 0, a file of every parameter\n"
    "  params diff  FILE.para|-        address, name, file value, drive value of each difference;\n"
    "                                  exit status 1 when any differ\n"
    "  params diff  --factory          address, name, drive value, factory value (the drive\n"
    "                                  database's default) of each parameter that differs;\n"
    "                                  exit status 1 when any differ\n"
    "  alarms [--clear]                code, name and cause of each active alarm, each logged in\n"
    "                                  the alarm history\n"
    "  alarms --history                the alarm history, oldest first, as TSV: first seen,\n"
    "                                  cleared (or \"still active\"), port, device, model, code,\n"
    "                                  name (no drive options; $XDG_DATA_HOME/Axtune/)\n"
    "  capture --ch1 NAME [--ch2 NAME --ch3 NAME --ch4 NAME] [--interval US] -o FILE.csv\n"
    "          [--revs R --pulses P --speed RPM --acceleration A --accel-time MS --decel-time MS]\n"
    "          [--wait S] [--keep-running]\n"
    "                                  a trial move recorded by the drive (100 us steps by\n"
    "                                  default) and read back into a wave file; NAME as the\n"
    "                                  trial run lists it (电机位置, 瞬时转速, 跟随误差, ...)\n"
    "                                  or its English name: motor-position, position-command,\n"
    "                                  following-error, speed-command, current-a, current-b,\n"
    "                                  current-c, torque-command, actual-torque,\n"
    "                                  absolute-position, actual-speed;\n"
    "                                  the motor is stopped after the read-back unless\n"
    "                                  --keep-running; a move without end (0 revs, 0 pulses)\n"
    "                                  needs --keep-running; the file's Interval(ms) line and\n"
    "                                  Time(ms) column hold microseconds (the layout the windows\n"
    "                                  share keeps the names); in Python, times in ms:\n"
    "                                    w = pandas.read_csv(FILE, skiprows=8, encoding=\"gbk\",\n"
    "                                                        usecols=range(5))\n"
    "                                    w[\"Time(ms)\"] = w[\"Time(ms)\"] / 1000\n"
    "  stop                            ends the trial move of each drive: the stop word to\n"
    "                                  register 53, read back\n"
    "  tune --model M [--overshoot PCT] [--ringing DB] [--margin PCT] [--json] [--apply]\n"
    "                                  the tuning assistant: trial moves (the drive's own trial\n"
    "                                  move, never more travel) that find the load inertia ratio\n"
    "                                  (P2-18), notch resonances (notch 1, then 2) and raise the\n"
    "                                  speed gain to the last sound step (--overshoot PCT, 10;\n"
    "                                  --ringing DB over the floor, 12), then backs off to\n"
    "                                  --margin PCT of it (70); one line a run (TSV, or --json)\n"
    "                                  and the proposed set beside the original; the originals\n"
    "                                  are written back at the end unless --apply writes the\n"
    "                                  proposed set; exit status 3 when the run ended early\n"
    "\n"
    "Wave files:\n"
    "  wave show FILE.csv [--lines N]  header and the first N data lines (10) as text in the\n"
    "                                  locale's encoding (UTF-8, GBK), reading no further\n"
    "                                  (FILE - is stdin, for every wave command)\n"
    "  wave convert --to utf8|gbk IN OUT  OUT - writes to stdout\n"
    "  wave png FILE.csv -o OUT.png [--size WxH]\n"
    "\n"
    "Names are read and printed in the locale's encoding (a GBK name in zh_CN.GBK).\n"
    "Defaults: --baud 9600, --parity odd (8 data bits, 1 stop bit). --model is required\n"
    "  by params, alarms and tune (without it they list the models of the drive database).\n"
    "  --db FILE (or the environment's AXTUNE_DB): the drive database to use instead\n"
    "  of the user's LumoDB.db; a missing or unreadable FILE fails the run (status 3).\n"
    "  --help, --version; COMMAND --help for one command\n"
    "\n"
    "Exit status: 0 success; 1 params diff found differences (only that);\n"
    "  2 a bad command line; 3 the work failed (port, drive, file).\n"
    "  SIGINT, SIGTERM or SIGHUP while a motor turns: the motor is stopped first,\n"
    "  then 128 + the signal's number (130, 143, 129), or 3 if it could not be stopped.\n";

// Reports a bad command line on stderr, so that stdout holds nothing but a command's output. It
// only prints; the caller still has to return the usage status.
void usageLine(const QString &problem)
{
    std::fprintf(stderr, "axtune-cli: %s\nTry 'axtune-cli --help'.\n", cli::localeBytes(problem).constData());
}

// Qt's own notes (a missing runtime folder and the like) are no business of
// a script's; only its critical messages reach stderr.
void quietQt(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    // Debug, info and warning messages are dropped. After a fatal message Qt ends the program
    // itself once this handler returns, so the text printed here is the last a user sees.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "axtune-cli: %s\n", cli::localeBytes(text).constData());
}

// Only wave png draws (a plot widget rendered into an image): it alone needs
// Qt's GUI. Every other command runs on the core alone, without a platform
// plugin or a display.
bool drawsPlot(int argc, char **argv)
{
    // Reads argv directly because the kind of application object has to be settled before one
    // exists. The argc test comes first and keeps argv[1] and argv[2] from being read when they
    // are not there.
    return argc > 2 && std::strcmp(argv[1], "wave") == 0 && std::strcmp(argv[2], "png") == 0;
}

} // namespace

// Sets up Qt, then works through the line in a fixed order: no command, general help, version,
// database choice, help for one command, and at last the command itself. Each step that settles
// the matter returns the exit status at once, so a later step can rely on the earlier ones having
// passed.
int main(int argc, char **argv)
{
    // Installed before the application object is made, so that messages from its construction are
    // filtered too. Setting the variable to any non-empty text leaves Qt's own handler in place,
    // which helps when looking into a Qt problem.
    if (qEnvironmentVariableIsEmpty("AXTUNE_CLI_QT_MESSAGES"))
        qInstallMessageHandler(quietQt);
    // Held through the base class so that one variable serves both kinds. It lives until main()
    // returns, and so outlasts the command that runs under it.
    std::unique_ptr<QCoreApplication> app;
    if (drawsPlot(argc, argv)) {
        // The plot is drawn into an image and no window is ever shown: no
        // display needed.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Widgets need a QApplication; a core application is not enough for them. The platform is
        // chosen while this constructor runs, so the variable has to be set before it, and it
        // replaces a value the user may have set.
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("axtune-cli"));
    // The arguments in the shell's character set (a GBK signal name in a
    // zh_CN.GBK locale), not Qt's UTF-8.
    QStringList args = cli::localeArguments(argc, argv);

    // The list begins with the command, not the program's name. This test has to come before the
    // calls to first() below, which must not be made on an empty list.
    if (args.isEmpty()) {
        usageLine(QStringLiteral("no command"));
        return cli::kExitUsage;
    }
    // Answered before the database is looked at, so the general help is printed even when
    // AXTUNE_DB names a file that cannot be used. Only the first word counts here; --help after a
    // command is handled further down.
    if (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        std::fputs(cli::localeBytes(QString::fromUtf8(kUsage)).constData(), stdout);
        return 0;
    }
    // Like the general help, this needs no database and no command.
    if (args.first() == QLatin1String("--version")) {
        std::printf("axtune-cli %s\n", AXTUNE_VERSION);
        return 0;
    }
    // --db PATH anywhere on the line (or AXTUNE_DB): the drive database to use
    // instead of the user's; a path that cannot be used stops the run before
    // any drive traffic.
    const QString dbOption = programdir::TakeDatabaseOption(args);
    // The text returned is a problem with the option itself, and empty when there is none. That is
    // a mistake in the command line, so it ends with the usage status and the hint to --help.
    if (!dbOption.isEmpty()) {
        usageLine(dbOption);
        return cli::kExitUsage;
    }
    // Here the option was well formed but the database it or the environment names cannot be used.
    // That counts as failed work, not bad usage: status 3 by the help text, where the step above
    // gives 2.
    if (const QString problem = programdir::GivenDatabaseProblem(); !problem.isEmpty()) {
        cli::warn(QStringLiteral("drive database %1").arg(problem));
        return cli::kExitFailed;
    }
    // Comes after the database check, unlike the general help: "tune --help" with an unusable
    // AXTUNE_DB reports the database and prints no help.
    if (cli::asksForHelp(args)) {
        const QString help = cli::commandHelp(QString::fromUtf8(kUsage), args);
        // No help text for the first word means that the command is not known, which is reported
        // as a usage error.
        if (help.isEmpty()) {
            usageLine(QStringLiteral("unknown command \"%1\"").arg(args.first()));
            return cli::kExitUsage;
        }
        std::fputs(cli::localeBytes(help).constData(), stdout);
        return cli::kExitOk;
    }
    // Commands report trouble by throwing, and the handlers below turn each type into a message
    // and a status. A new exception type needs a handler here, or one of these three as its base,
    // to end the program with a status of its own.
    try {
        // The command's own return value becomes the exit status unchanged; this is how params
        // diff can give 1 for differences found, without an error message.
        return cli::runCommand(args);
    } catch (const cli::Interrupted &e) {
        // The status comes with the exception, as it depends on the signal and on whether the
        // motor could be stopped. By the help text SIGINT, signal 2, gives 128 + 2 = 130, and a
        // motor that could not be stopped gives 3.
        cli::warn(e.text());
        return e.status();
    } catch (const cli::UsageError &e) {
        // Goes through usageLine() for the hint to --help, since the command line is what has to
        // change.
        usageLine(e.text());
        return cli::kExitUsage;
    } catch (const cli::Failure &e) {
        // The command line was accepted but the work failed, so only the reason is printed,
        // without the hint to --help.
        cli::warn(e.text());
        return cli::kExitFailed;
    }
}
