// drivesim: a simulated servo drive on a pseudo-terminal, for the demo and for
// trying Axtune (or mbpoll) without a drive. Prints the device path, publishes
// it for the connection dialog and serves until SIGINT or SIGTERM (SIGUSR1
// switches the drive off and on). Registers can be preset (--set), the drive
// model chosen (--model), alarms raised (--alarm, --alarm2), faults injected,
// and the drive can keep strictly to the broadcast rule for address 0
// (--strict-broadcast) or answer reads of input registers (--input-registers).
// Several station numbers put several drives on the one pty, as on an RS-485
// bus.
#include "sim/DriveSim.h"
#include "sim/NamedFaults.h"
#include "sim/StationList.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Goes to stdout for --help and to stderr after an unknown option or a missing value. The ranges
// and defaults it states are written out again in main()'s option loop and in the defaults there,
// so a change to one needs the same change to the other.
const char kUsage[] =
    "usage: drivesim [options]\n"
    "\n"
    "A simulated servo drive for trying Axtune (or any Modbus master) without a\n"
    "drive: a Modbus RTU slave on a pseudo-terminal. It prints the device path\n"
    "of the pty on its first line and publishes it, so Axtune's connection\n"
    "dialog lists it after the machine's serial ports; it serves until Ctrl-C\n"
    "or SIGTERM. Any baud rate and parity work: a pty carries bytes at any\n"
    "setting, and a master that ends or is killed (also in the middle of an\n"
    "exchange) leaves the pty as it was for the next one. SIGUSR1 (kill -USR1\n"
    "PID) switches the drive off and on: the parameters are then what the last\n"
    "finished save stored.\n"
    "\n"
    "Address 0 is the Modbus broadcast address: writes to it are carried out\n"
    "and never answered. A read for address 0 is answered, with address 0 in\n"
    "the reply, as the one drive on a point-to-point cable does, so Axtune's\n"
    "default device number 0 works; --strict-broadcast turns that off.\n"
    "\n"
    "Several station numbers (--station 1,2,5) put several drives on the one\n"
    "pty, as on an RS-485 bus: each has its own parameters, alarms, save and\n"
    "servo and answers the requests for its number only. A write for address\n"
    "0 is carried out by all of them and answered by none; a read for address\n"
    "0 is then answered by none. The options below apply to every drive; after\n"
    "--drive N, --model, --alarm, --alarm2 and --set apply to drive N alone.\n"
    "\n"
    "options:\n"
    "  --station N[,N...]  Modbus station number(s), 1..247, none twice\n"
    "                      (default 1)\n"
    "  --model NAME        drive model: KTA_X (default), KTA_W, KTB, KTE, or \"\"\n"
    "                      for the generic one. Its parameters start at their\n"
    "                      factory values from the sample drive database, and a\n"
    "                      value outside a parameter's range is refused with\n"
    "                      exception 3. The KTA family (KTA_X) reports a save in\n"
    "                      register 500 and clears alarms by register 501; the\n"
    "                      others use registers 200 and 201\n"
    "  --alarm CODE        alarm code in register 160, 0..32767 (0: none)\n"
    "  --alarm2 CODE       alarm code in register 202 (read for models outside\n"
    "                      the KTA family)\n"
    "  --set REG=VALUE     preset a register; VALUE is decimal (-32768..65535)\n"
    "                      or hexadecimal with 0x (0x0..0xFFFF); repeatable.\n"
    "                      --set 2=0xFFFF fails Axtune's connection test\n"
    "  --drive N           the --model, --alarm, --alarm2 and --set options after\n"
    "                      it, up to the next --drive, are drive N's alone (N\n"
    "                      one of --station's numbers)\n"
    "  --strict-broadcast  never answer address 0, like a strict Modbus slave\n"
    "                      (reads for address 0 then time out)\n"
    "  --input-registers   answer function 4 (read input registers) from the\n"
    "                      register file as function 3 is answered, where by\n"
    "                      default it is refused with exception 1 (illegal\n"
    "                      function); Axtune settles the line with a read of\n"
    "                      input register 0 and takes either answer\n"
    "  --link PATH         also make PATH a symbolic link to the device (a\n"
    "                      symbolic link already there is replaced, nothing else)\n"
    "  --no-publish        do not list the device in Axtune's connection dialog\n"
    "  --lost SHARE        share of requests left unanswered, 0..1\n"
    "  --bad-crc SHARE     share of replies sent with a corrupted CRC, 0..1\n"
    "  --exception SHARE   share of requests answered with exception 4 (device\n"
    "                      failure), 0..1\n"
    "  --delay MS          extra delay before every reply\n"
    "  --wire-baud BAUD    delay replies as a real line of this baud rate would\n"
    "  --wire-parity P     N, O or E for --wire-baud (default N)\n"
    "  --save-ms MS        time a parameter save takes, -1: never ends, so the\n"
    "                      save status stays busy (default 300)\n"
    "  --capture-speed F   the servo and its capture run F times faster than real\n"
    "                      time, 0: a capture is complete as soon as the move\n"
    "                      starts (default 1)\n"
    "  --load-inertia RATIO\n"
    "                      the load on the motor as a share of the rotor's\n"
    "                      inertia, 0..100 (default 3); the drive is told of it\n"
    "                      only by what register 58 is set to\n"
    "  --resonance HZ      put the load on a shaft that resonates at HZ, 10..4000:\n"
    "                      the peak of the motor's speed response (its\n"
    "                      anti-resonance lies at HZ / sqrt(1 + RATIO)); the\n"
    "                      shaft's stiffness follows from the inertias. Without\n"
    "                      it the load is rigid\n"
    "  --resonance-damping Z\n"
    "                      damping ratio of that resonance, 0..1 (default 0.05)\n"
    "  --friction NM       Coulomb friction at the motor in N m, 0..10 (default\n"
    "                      0.1; the rated torque is 1.27 N m)\n"
    "  -h, --help          show this text\n"
    "\n"
    "faults on cue (repeatable; the first that hits a request decides it):\n"
    "  --lose-reply WHICH  carry the request out, send no reply\n"
    "  --refuse WHICH=K    answer with exception K (1..255), carry nothing out\n"
    "  --bad-count WHICH   reply well formed, with a valid CRC, for a wrong count:\n"
    "                      a read gets one register fewer than it asked for\n"
    "  --short-reply WHICH reply two bytes short, with a valid CRC\n"
    "  --hang-up-after WHICH\n"
    "                      answer, then hang up the pty and serve no more\n"
    "  WHICH is N (the N-th request, from 1), or read@R, write@R or @R (every\n"
    "  read, write or either touching register R), optionally followed by #N\n"
    "  (only the N-th of those): --lose-reply read@10400 loses the reply to\n"
    "  every read of register 10400, --refuse write@12#1=3 refuses the first\n"
    "  write of register 12 with exception 3, --hang-up-after 5 answers five\n"
    "  requests.\n"
    "\n"
    "examples:\n"
    "  drivesim --station 1\n"
    "      then in Axtune's connection dialog pick the listed port (the path\n"
    "      drivesim printed) and device number 1, and connect.\n"
    "  drivesim --station 1 --link /tmp/drive.tty &\n"
    "  mbpoll -m rtu -a 1 -b 115200 -P none -t 4 -r 1 -c 5 -1 /tmp/drive.tty\n"
    "      reads holding registers 0..4 with a foreign master (-r is 1-based).\n"
    "  drivesim --station 1,2,5 --model KTB\n"
    "      three KTB drives on one bus, devices 1, 2 and 5.\n"
    "  drivesim --station 1,2 --alarm 12 --drive 2 --model KTB --alarm 7\n"
    "      a KTA_X drive with AL-12 at 1 and a KTB drive with AL-7 at 2.\n";

// REG=VALUE: a register address and the 16-bit pattern to put there.
bool registerSetting(const char *text, uint16_t &address, uint16_t &value)
{
    // At least one hexadecimal digit must follow the prefix. A bare "0x" therefore counts as
    // decimal, where strtol stops at the 'x' and parse refuses it; "-0x5" fails the same way,
    // because it does not begin with '0'.
    auto isHex = [](const std::string &s) {
        return s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') &&
               std::isxdigit(static_cast<unsigned char>(s[2]));
    };
    // A whole number in [lo, hi], decimal or 0x hexadecimal, nothing around it.
    auto parse = [&](const std::string &s, long lo, long hi, long &out) {
        // strtol would skip leading blanks, and for an empty string it would return 0 with end
        // already at the terminator, which the test below would accept. Without this line "5="
        // would set register 5 to 0.
        if (s.empty() || std::isspace(static_cast<unsigned char>(s[0])))
            return false;
        char *end = nullptr;
        // strtol sets errno when a number overflows but does not reset it on success, so a value
        // left by an earlier call would refuse a good number.
        errno = 0;
        out = std::strtol(s.c_str(), &end, isHex(s) ? 16 : 10);
        return errno == 0 && *end == '\0' && out >= lo && out <= hi;
    };
    // The text is split at the first '='. A second one stays in the value, where strtol stops at
    // it, so "1=2=3" is refused.
    const char *eq = std::strchr(text, '=');
    if (!eq)
        return false;
    const std::string reg(text, eq), val(eq + 1);
    long a = 0, v = 0;
    if (!parse(reg, 0, 65535, a) || !parse(val, isHex(val) ? 0 : -32768, 65535, v))
        return false;
    address = static_cast<uint16_t>(a);
    // The conversion keeps the low 16 bits, so signed and unsigned spellings meet in one pattern:
    // -1, 65535 and 0xFFFF all give 0xFFFF, and -32768 gives 0x8000.
    value = static_cast<uint16_t>(v);
    return true;
}

// Reads a floating-point number in [lo, hi] that must run to the end of the text. "nan" is refused
// because both comparisons are false for it, and an overflow such as 1e999 becomes infinite and
// exceeds hi. out is overwritten even when the result is false, so a caller must not go on with it
// then; main() exits.
bool number(const char *text, double lo, double hi, double &out)
{
    char *end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && out >= lo && out <= hi;
}

// A whole decimal number in [lo, hi], nothing around it.
bool integer(const char *text, int lo, int hi, int &out)
{
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    // The tests on v are made while it is still a long, before it is narrowed: a number too large
    // for an int is refused here and cannot wrap into the range. out is left as it was on failure.
    if (end == text || *end != '\0' || errno != 0 || v < lo || v > hi)
        return false;
    out = static_cast<int>(v);
    return true;
}

// The fault an option names, if it names one.
std::optional<drivesim::NamedFault::Kind> faultKind(const std::string &opt)
{
    using Kind = drivesim::NamedFault::Kind;
    if (opt == "--lose-reply")
        return Kind::LoseReply;
    if (opt == "--refuse")
        return Kind::Exception;
    if (opt == "--bad-count")
        return Kind::WrongByteCount;
    if (opt == "--short-reply")
        return Kind::ShortReply;
    if (opt == "--hang-up-after")
        return Kind::HangUp;
    // No fault option: main() goes on to compare the name with the options that remain. A new
    // fault option needs its line above, and its value must be one that parseFault() can read for
    // that kind.
    return std::nullopt;
}

// What the options make of one drive, or of all.
struct DriveSettings {
    // Unset and "" differ: "" asks for the generic model, while unset means KTA_X for the common
    // settings and the common model for a single drive.
    std::optional<std::string> model;
    // Unset lets a single drive take over the common code. An explicit 0 does not, so "--alarm 12
    // --drive 2 --alarm 0" leaves drive 2 without an alarm.
    std::optional<int> alarm1, alarm2;
    // Kept in command-line order and written in that order, so of two presets for one register the
    // later one is written last.
    std::vector<std::pair<uint16_t, uint16_t>> presets;
};

} // namespace

// Collects all options first, then builds the simulator, applies the settings, starts it and waits
// for signals. Returns 0 after --help or a stop signal, 1 when the simulator does not start, and 2
// for anything wrong on the command line.
int main(int argc, char **argv)
{
    // Holds if --station is not given. A second --station replaces the list and does not add to
    // it.
    std::vector<int> stations{1};
    DriveSettings all;
    std::map<int, DriveSettings> each; // after --drive N
    // Where --model, --alarm, --alarm2 and --set store their values: the common settings until the
    // first --drive, then an element of each. A std::map does not move its elements when others
    // are inserted, so the pointer stays valid; a vector of settings would not allow this.
    DriveSettings *target = &all;
    std::string link;
    bool publish = true;
    bool strictBroadcast = false;
    bool inputRegisters = false;
    drivesim::FaultOptions faults;
    drivesim::Timing timing;
    drivesim::LoadSettings load;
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
        if (opt == "--strict-broadcast") {
            strictBroadcast = true;
            continue;
        }
        if (opt == "--input-registers") {
            inputRegisters = true;
            continue;
        }
        // Every option below takes a value, so one without a value has to be handled above this
        // point. An unknown word at the end of the command line also lands here, which is why the
        // message names both causes.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "drivesim: unknown option or missing value: %s\n%s", argv[i],
                         kUsage);
            return 2;
        }
        // The next argument is taken whatever it looks like, which "--save-ms -1" needs. It also
        // means that "--alarm --lost" reads "--lost" as the alarm code and fails on it.
        const char *value = argv[++i];
        bool ok = true;
        if (opt == "--station") {
            const auto list = drivesim::parseStations(value);
            ok = list.has_value();
            if (ok)
                stations = *list;
        } else if (opt == "--set") {
            uint16_t address = 0, word = 0;
            ok = registerSetting(value, address, word);
            if (ok) {
                target->presets.emplace_back(address, word);
            } else {
                // Reports and returns here, so that the shorter common message after the chain is
                // not printed as well.
                std::fprintf(stderr,
                             "drivesim: bad value for --set: %s (expected REG=VALUE, REG "
                             "0..65535, VALUE -32768..65535 or 0x0..0xFFFF)\n",
                             value);
                return 2;
            }
        } else if (opt == "--drive") {
            int station = 0;
            // Only the range can be checked now, since --station may still follow. Naming the
            // drive creates its entry even if no option comes after it, so a wrong number is still
            // found later; naming it again returns to the same entry and adds to it.
            ok = integer(value, 1, 247, station);
            if (ok)
                target = &each[station]; // checked against --station below
        } else if (opt == "--model")
            target->model = value; // checked against the database below
        else if (opt == "--alarm" || opt == "--alarm2") {
            // A refused code leaves 0 here, which is still stored, but the common check below ends
            // the program before it is used.
            int code = 0;
            ok = integer(value, 0, 32767, code);
            (opt == "--alarm" ? target->alarm1 : target->alarm2) = code;
        } else if (opt == "--link")
            link = value;
        else if (opt == "--lost")
            ok = number(value, 0, 1, faults.lostShare);
        else if (opt == "--bad-crc")
            ok = number(value, 0, 1, faults.badCrcShare);
        else if (opt == "--exception")
            ok = number(value, 0, 1, faults.exceptionShare);
        else if (opt == "--delay")
            ok = integer(value, 0, 60000, faults.extraDelayMs);
        else if (opt == "--wire-baud")
            ok = integer(value, 0, 4000000, faults.wireBaud);
        else if (opt == "--wire-parity")
            ok = std::strlen(value) == 1 && std::strchr("NOE", value[0]) &&
                 (faults.wireParity = value[0], true);
        else if (const auto kind = faultKind(opt)) {
            // Faults are appended in command-line order. The order counts, because the usage text
            // promises that the first fault that hits a request decides it.
            const auto fault = drivesim::parseFault(*kind, value);
            ok = fault.has_value();
            if (ok)
                faults.named.push_back(*fault);
        } else if (opt == "--save-ms")
            ok = integer(value, -1, 600000, timing.saveMs);
        else if (opt == "--capture-speed")
            ok = number(value, 0, 1e6, timing.captureSpeed);
        else if (opt == "--load-inertia")
            ok = number(value, 0, 100, load.inertiaRatio);
        else if (opt == "--resonance")
            ok = number(value, 10, 4000, load.resonanceHz);
        else if (opt == "--resonance-damping")
            ok = number(value, 0, 1, load.resonanceDamping);
        else if (opt == "--friction")
            ok = number(value, 0, 10, load.coulombFriction);
        else {
            std::fprintf(stderr, "drivesim: unknown option %s\n%s", opt.c_str(), kUsage);
            return 2;
        }
        // Common exit for the branches that only set ok. --model and --link leave it true, as they
        // take any text at this stage.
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
    // Closing the terminal that drivesim runs in thus takes the same way out as Ctrl-C, including
    // the removal of the link.
    sigaddset(&stopSignals, SIGHUP);
    sigaddset(&stopSignals, SIGUSR1); // power cycle, not a stop
    // A new thread inherits the signal mask of the one that creates it. If this came after
    // sim.start(), a signal could be delivered to a thread that has not blocked it, and its
    // default action would end the process before the cleanup at the end of main().
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // The list is final only now, after the whole command line has been read. It holds at least
    // one station and none twice: either the default or a list that parseStations() accepted.
    drivesim::DriveSim sim(stations);
    for (const auto &[station, settings] : each)
        if (std::find(stations.begin(), stations.end(), station) == stations.end()) {
            // Stopping here keeps the loops below from asking sim.drive() for a station that is
            // not on the bus.
            std::fprintf(stderr, "drivesim: --drive %d: no drive of that number on the bus\n",
                         station);
            return 2;
        }
    // Returns the exit status, so that a caller can report and leave main() in one statement.
    auto badModel = [](const std::string &model) {
        std::fprintf(stderr,
                     "drivesim: bad value for --model: %s (KTA_X, KTA_W, KTB, KTE or \"\")\n",
                     model.c_str());
        return 2;
    };
    // A model resets its drive's parameters: the models first, then what the
    // other options set, for all and then for each drive.
    if (!sim.setModel(all.model.value_or("KTA_X")))
        return badModel(*all.model);
    // With "--station 1,2 --alarm 12 --drive 2 --model KTB --alarm 7" both drives have become
    // KTA_X above and drive 2 now turns into a KTB. Further down both get alarm 12, then drive 2
    // gets 7.
    for (const auto &[station, settings] : each)
        if (settings.model && !sim.drive(station).setModel(*settings.model))
            return badModel(*settings.model);
    // These settings have no place in DriveSettings, so they stay common to the bus even when
    // their options come after --drive N.
    sim.setFaults(faults);
    sim.setTiming(timing);
    sim.setLoad(load);
    sim.setStrictBroadcast(strictBroadcast);
    sim.setInputRegisters(inputRegisters);
    // The codes were limited to 0..32767 when read, so the conversion does not change them.
    sim.setAlarms(uint16_t(all.alarm1.value_or(0)), uint16_t(all.alarm2.value_or(0)));
    // Common presets go first and a drive's own follow in the next loop: "--set 5=1 --drive 2
    // --set 5=9" writes 1 to register 5 of every drive, then 9 on drive 2.
    for (const auto &[address, word] : all.presets)
        sim.setRegister(address, word);
    for (const auto &[station, settings] : each) {
        drivesim::StationDrive drive = sim.drive(station);
        // setAlarms() takes both codes at once, so the one not given for this drive is filled in
        // from the common settings: "--alarm 12 --alarm2 3 --drive 2 --alarm 7" passes 7 and 3.
        // With neither given, the call is left out and the common codes stand.
        if (settings.alarm1 || settings.alarm2)
            drive.setAlarms(uint16_t(settings.alarm1.value_or(all.alarm1.value_or(0))),
                            uint16_t(settings.alarm2.value_or(all.alarm2.value_or(0))));
        for (const auto &[address, word] : settings.presets)
            drive.setRegister(address, word);
    }
    std::string error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "drivesim: %s\n", error.c_str());
        return 1;
    }
    // A failure is only a warning, because the device can still be reached by the path printed
    // below.
    if (publish && !sim.publish())
        std::fprintf(stderr, "drivesim: warning: cannot publish the device for Axtune\n");
    if (!link.empty()) {
        // Replace a link left by an earlier run, never a file of the user's.
        struct stat st {};
        // lstat looks at the link itself; stat would follow it and S_ISLNK could not be true. If
        // PATH is an ordinary file it stays, symlink() then fails with EEXIST, and drivesim goes
        // on without a link.
        if (lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            unlink(link.c_str());
        if (symlink(sim.portPath().c_str(), link.c_str()) != 0) {
            std::fprintf(stderr, "drivesim: cannot create link %s: %s\n", link.c_str(),
                         std::strerror(errno));
            // An empty name keeps the end of main() from removing a file that this run did not
            // create.
            link.clear();
        }
    }
    // Printed after the link is made, so a script that waits for this line can use the link at
    // once.
    std::printf("%s\n", sim.portPath().c_str());
    // stdout is buffered in full when it is a pipe or a file. Without the flush a script reading
    // the path would wait until drivesim ends.
    std::fflush(stdout);

    int sig = 0;
    // sigwait takes the blocked signals one at a time in this thread, with no signal handler, so
    // the loop body may call functions that a handler must not, such as fprintf. SIGUSR1 keeps the
    // loop going; SIGINT, SIGTERM, SIGHUP or an error from sigwait ends it.
    while (sigwait(&stopSignals, &sig) == 0 && sig == SIGUSR1) {
        sim.powerCycle();
        std::fprintf(stderr, "drivesim: switched off and on\n");
    }
    sim.stop();
    if (!link.empty())
        unlink(link.c_str());
    return 0;
}
