/*
 * Runs one piece of work per station, turning a Failure into a warning so that one failed drive
 * does not cost the others their turn.
 */
#include "cli/Stations.h"

#include "cli/CliOutput.h"
#include "cli/DriveLink.h"

#include <algorithm>

namespace cli {

int eachStation(const QList<int> &devices, const QString &port, const std::function<int(int device)> &work)
{
    int worst = kExitOk;
    bool portLost = false;
    for (int device : devices) {
        if (portLost) {
            warn(QStringLiteral("drive %1 on %2: not tried, the port is gone").arg(device).arg(port));
            continue;
        }
        try {
            worst = std::max(worst, work(device));
        } catch (const DriveFailure &e) {
            warn(e.text());
            worst = kExitFailed;
            portLost = e.portLost();
        } catch (const Failure &e) {
            // A file of this drive's (its backup, say): the line names the drive.
            const QString who = QStringLiteral("drive %1").arg(device);
            // Keeps the drive from being named twice: for device 3, text starting with "drive 3 "
            // stays as it is. The space in the test keeps "drive 31" from matching.
            warn(e.text().startsWith(who + u' ') ? e.text() : who + QStringLiteral(": ") + e.text());
            worst = kExitFailed;
        }
    }
    return worst;
}

} // namespace cli
