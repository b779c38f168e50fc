/*
 * Stops the trial move of each station named through stopMotor, which throws unless the drive
 * reads back the stop word, so the stopped line appears just for confirmed drives.
 */
#include "cli/StopCommand.h"

#include "cli/CliOutput.h"
#include "cli/DriveLink.h"
#include "cli/OwnedMove.h"
#include "cli/Stations.h"

namespace cli {

int stopCommand(const QStringList &args)
{
    const Args a = parse(args, driveValued(), {});
    if (a.words.size() != 1)
        throw UsageError(QStringLiteral("stop --port P --device N[,N...]"));
    const DriveOptions o = driveOptions(a);
    DriveLink link(o);
    return eachStation(o.devices, o.port, [&](int device) {
        stopMotor(link, device);
        out(QStringLiteral("%1\tstopped").arg(device));
        return kExitOk;
    });
}

} // namespace cli
