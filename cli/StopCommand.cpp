#include "cli/StopCommand.h"

#include "cli/CliOutput.h"
#include "cli/DriveLink.h"
#include "cli/OwnedMove.h"

namespace cli {

int stopCommand(const QStringList &args)
{
    const Args a = parse(args, driveValued(), {});
    if (a.words.size() != 1)
        throw UsageError(QStringLiteral("stop --port P --device N[,N...]"));
    const DriveOptions o = driveOptions(a);
    DriveLink link(o);
    // Every drive named is tried, whatever became of the ones before it.
    int status = kExitOk;
    for (int device : o.devices) {
        try {
            stopMotor(link, device);
            out(QStringLiteral("%1\tstopped").arg(device));
        } catch (const Failure &f) {
            warn(f.text());
            status = kExitFailed;
        }
    }
    return status;
}

} // namespace cli
