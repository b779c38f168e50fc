// A Modbus master in a process of its own, for the tests of what a master
// that goes away leaves on the simulator's pty:
//
//   ptyclient PATH PARITY MASTER hold     reads registers 0..9 of device 1
//                                         over and over; prints "reading"
//                                         after the first read and runs until
//                                         it is killed
//   ptyclient PATH PARITY MASTER give-up  one such read with a 20 ms
//                                         time-out, which a slow drive
//                                         answers too late; then the port is
//                                         closed and the program ends (exit 0
//                                         when the read timed out)
//   ptyclient PATH PARITY read REG        reads register REG of device 1 as
//                                         a user without the privilege that
//                                         overrides a pty's exclusive use,
//                                         and prints its value (exit 0), or
//                                         prints why it could not (exit 3)
//
// PARITY is O, E or N. MASTER is "link", the program's own (CLinkport: it
// sets the line and takes it for exclusive use), or "foreign", plain
// libmodbus as mbpoll has it (it sets the line only); read is a foreign one.
#include "linkport/CLinkport.h"

#include <modbus.h>

#include <linux/capability.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char *parityName(char p) { return p == 'O' ? "ODD" : p == 'E' ? "EVEN" : "NONE"; }

// Gives up CAP_SYS_ADMIN, with which a root test run would open a pty held
// exclusively anyway.
void dropAdminPrivilege()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return;
    const unsigned bit = 1u << (CAP_SYS_ADMIN % 32);
    auto &word = data[CAP_SYS_ADMIN / 32];
    word.effective &= ~bit;
    word.permitted &= ~bit;
    word.inheritable &= ~bit;
    syscall(SYS_capset, &header, data);
}

int linkClient(const char *path, char parity, bool giveUp)
{
    CLinkport link;
    link.ConfigCom(path, "115200", "8", parityName(parity), "1");
    if (!link.OpenCom()) {
        std::printf("cannot open: %s\n", link.LastOpenError().c_str());
        return 3;
    }
    link.SetReceiveTimeOut(giveUp ? 20 : 1000);
    for (bool first = true;; first = false) {
        try {
            link.BatchRead(1, 0, 10);
        } catch (const CLinkError &e) {
            std::printf("%s\n", e.what());
            link.CloseCom();
            return giveUp && e.kind() == LinkErrorKind::Timeout ? 0 : 3;
        }
        if (giveUp) {
            std::printf("answered in time\n");
            return 1;
        }
        if (first) {
            std::printf("reading\n");
            std::fflush(stdout);
        }
    }
}

modbus_t *openForeign(const char *path, char parity)
{
    modbus_t *mb = modbus_new_rtu(path, 115200, parity, 8, 1);
    if (!mb || modbus_set_slave(mb, 1) != 0 || modbus_connect(mb) != 0) {
        std::printf("cannot open: %s\n", modbus_strerror(errno));
        return nullptr;
    }
    return mb;
}

int foreignClient(const char *path, char parity, bool giveUp)
{
    modbus_t *mb = openForeign(path, parity);
    if (!mb)
        return 3;
    modbus_set_response_timeout(mb, 0, giveUp ? 20000 : 1000000);
    uint16_t values[10];
    for (bool first = true;; first = false) {
        if (modbus_read_registers(mb, 0, 10, values) != 10) {
            const bool timedOut = errno == ETIMEDOUT;
            std::printf("%s\n", modbus_strerror(errno));
            modbus_close(mb);
            modbus_free(mb);
            return giveUp && timedOut ? 0 : 3;
        }
        if (giveUp) {
            std::printf("answered in time\n");
            return 1;
        }
        if (first) {
            std::printf("reading\n");
            std::fflush(stdout);
        }
    }
}

int foreignRead(const char *path, char parity, int reg)
{
    dropAdminPrivilege();
    modbus_t *mb = openForeign(path, parity);
    if (!mb)
        return 3;
    modbus_set_response_timeout(mb, 1, 0);
    uint16_t value = 0;
    const int n = modbus_read_registers(mb, reg, 1, &value);
    const int err = errno;
    modbus_close(mb);
    modbus_free(mb);
    if (n != 1) {
        std::printf("cannot read: %s\n", modbus_strerror(err));
        return 3;
    }
    std::printf("%u\n", value);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Killed by Ctrl-C as a program without a handler is, whatever started it.
    signal(SIGINT, SIG_DFL);
    const bool parity = argc > 2 && std::strlen(argv[2]) == 1 && std::strchr("OEN", argv[2][0]);
    const std::string master = argc > 3 ? argv[3] : "";
    const std::string action = argc > 4 ? argv[4] : "";
    if (argc == 5 && parity && (master == "link" || master == "foreign") &&
        (action == "hold" || action == "give-up")) {
        const bool giveUp = action == "give-up";
        return master == "link" ? linkClient(argv[1], argv[2][0], giveUp)
                                : foreignClient(argv[1], argv[2][0], giveUp);
    }
    if (argc == 5 && parity && master == "read")
        return foreignRead(argv[1], argv[2][0], std::atoi(argv[4]));
    std::fprintf(stderr, "usage: ptyclient PATH O|E|N link|foreign hold|give-up\n       ptyclient PATH O|E|N read REG\n");
    return 2;
}
