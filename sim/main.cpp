// drivesim: a simulated servo drive on a pseudo-terminal, for the demo and for
// trying Axtune (or mbpoll) without a drive. Prints the device path, publishes
// it for the connection dialog and serves until SIGINT or SIGTERM.
#include "DriveSim.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kUsage[] =
    "usage: drivesim [options]\n"
    "  --station N         Modbus station number, 1..247 (default 1)\n"
    "  --link PATH         also make PATH a symbolic link to the device\n"
    "  --lost SHARE        share of requests left unanswered, 0..1\n"
    "  --bad-crc SHARE     share of replies sent with a corrupted CRC, 0..1\n"
    "  --exception SHARE   share of requests answered with an exception, 0..1\n"
    "  --delay MS          extra delay before every reply\n"
    "  --wire-baud BAUD    delay replies as a real line of this baud rate would\n"
    "  --wire-parity P     N, O or E for --wire-baud (default N)\n"
    "  --save-ms MS        time a parameter save takes, -1: never ends (default 300)\n"
    "  --capture-speed F   capture runs F times faster than real time, 0: at once\n"
    "  --no-publish        do not list the device in Axtune's connection dialog\n";

bool number(const char *text, double lo, double hi, double &out)
{
    char *end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && out >= lo && out <= hi;
}

} // namespace

int main(int argc, char **argv)
{
    int station = 1;
    std::string link;
    bool publish = true;
    drivesim::FaultOptions faults;
    drivesim::Timing timing;
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        if (opt == "--help" || opt == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (opt == "--no-publish") {
            publish = false;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "drivesim: unknown option or missing value: %s\n%s", argv[i],
                         kUsage);
            return 2;
        }
        const char *value = argv[++i];
        double v = 0;
        bool ok = true;
        if (opt == "--station")
            ok = number(value, 1, 247, v) && (station = static_cast<int>(v), true);
        else if (opt == "--link")
            link = value;
        else if (opt == "--lost")
            ok = number(value, 0, 1, faults.lostShare);
        else if (opt == "--bad-crc")
            ok = number(value, 0, 1, faults.badCrcShare);
        else if (opt == "--exception")
            ok = number(value, 0, 1, faults.exceptionShare);
        else if (opt == "--delay")
            ok = number(value, 0, 60000, v) && (faults.extraDelayMs = static_cast<int>(v), true);
        else if (opt == "--wire-baud")
            ok = number(value, 0, 4000000, v) && (faults.wireBaud = static_cast<int>(v), true);
        else if (opt == "--wire-parity")
            ok = std::strlen(value) == 1 && std::strchr("NOE", value[0]) &&
                 (faults.wireParity = value[0], true);
        else if (opt == "--save-ms")
            ok = number(value, -1, 600000, v) && (timing.saveMs = static_cast<int>(v), true);
        else if (opt == "--capture-speed")
            ok = number(value, 0, 1e6, timing.captureSpeed);
        else {
            std::fprintf(stderr, "drivesim: unknown option %s\n%s", opt.c_str(), kUsage);
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "drivesim: bad value for %s: %s\n", opt.c_str(), value);
            return 2;
        }
    }

    // Block the stop signals before any thread starts, then wait for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    drivesim::DriveSim sim(station);
    sim.setFaults(faults);
    sim.setTiming(timing);
    std::string error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "drivesim: %s\n", error.c_str());
        return 1;
    }
    if (publish && !sim.publish())
        std::fprintf(stderr, "drivesim: warning: cannot publish the device for Axtune\n");
    if (!link.empty()) {
        unlink(link.c_str());
        if (symlink(sim.portPath().c_str(), link.c_str()) != 0) {
            std::fprintf(stderr, "drivesim: cannot create link %s: %s\n", link.c_str(),
                         std::strerror(errno));
            link.clear();
        }
    }
    std::printf("%s\n", sim.portPath().c_str());
    std::fflush(stdout);

    int sig = 0;
    sigwait(&stopSignals, &sig);
    sim.stop();
    if (!link.empty())
        unlink(link.c_str());
    return 0;
}
