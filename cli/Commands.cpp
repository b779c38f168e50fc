/*
 * Picks the command by the first word and returns its exit status, handing over the whole argument
 * list with that word still in front.
 */
#include "cli/Commands.h"

#include "cli/AlarmsCommand.h"
#include "cli/CaptureCommand.h"
#include "cli/CliArgs.h"
#include "cli/ParamsCommand.h"
#include "cli/StopCommand.h"
#include "cli/TuneCommand.h"
#include "cli/WaveCommands.h"

namespace cli {

int runCommand(const QStringList &args)
{
    // value(0) gives an empty string for an empty list, where args[0] would be out of range; no
    // command then ends as an unknown one.
    const QString command = args.value(0);
    if (command == QLatin1String("alarms"))
        return alarmsCommand(args);
    if (command == QLatin1String("capture"))
        return captureCommand(args);
    if (command == QLatin1String("params"))
        return paramsCommand(args);
    if (command == QLatin1String("stop"))
        return stopCommand(args);
    if (command == QLatin1String("tune"))
        return tuneCommand(args);
    if (command == QLatin1String("wave"))
        return waveCommand(args);
    throw UsageError(QStringLiteral("unknown command \"%1\"").arg(command));
}

} // namespace cli
