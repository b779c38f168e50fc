#pragma once
// The simulator's end of the line: a pseudo-terminal pair. The simulator
// serves on the master side; Modbus masters (Axtune, axtune-cli, mbpoll, a
// test) open the slave side's path, one after another.
//
// The pair outlives its masters, and so does what a master leaves on the
// slave side: its line settings, its exclusive use (TIOCEXCL), replies it
// never read, the start of a request it never finished. A master killed in
// the middle of an exchange leaves all of that behind, and the next one fails
// to open the line (a pty refuses the parity bit, so a master asking for the
// very settings left there except for the parity bit changes nothing, which
// the C library reports as "Invalid argument"; the exclusive use keeps out
// every unprivileged program) or reads the dead master's late reply. Once no
// master holds the slave side any more, the line is therefore put back as it
// was when the simulator opened it. The start of a request a master never
// finished needs nothing: the simulator drops it after the frame time-out.
//
// That happens a moment after the master has gone, and the next master may
// have opened the line and set it by then. Its settings are left alone: put
// back over them, they read to the C library, which checks a change of a pty's
// settings by reading them again, as no change at all, and that master's open
// fails ("Invalid argument"). So the settings are put back only where the gone
// master left others than the line had when the simulator opened it (a master
// that ends cleanly puts back what it found) and only while they are still
// what it left.

#include <mutex>
#include <string>
#include <vector>

#include <termios.h>

namespace drivesim {

class PtyLine {
public:
    PtyLine() = default;
    ~PtyLine();
    PtyLine(const PtyLine &) = delete;
    PtyLine &operator=(const PtyLine &) = delete;

    // Opens a pair with a raw line. False (with a reason) on failure.
    bool open(std::string *error);
    void close();
    // The master side, non-blocking; -1 when closed.
    int master() const { return m_master; }
    // The slave side's path, which a Modbus master opens.
    const std::string &path() const { return m_path; }
    // Makes a symbolic link at linkPath that names the slave side, as the
    // node of a serial adapter names it. close() removes it before the pty
    // is given up: once the simulator hangs up, the name leads nowhere,
    // where the freed /dev/pts/N may at once be another program's pty. False
    // (with a reason) when the link cannot be made.
    bool addName(const std::string &linkPath, std::string *error);
    // Readable after a master closed a descriptor of the line it could
    // write to; -1 when the system gives no such notice (look at every idle
    // step then).
    int closeNotice() const { return m_notice; }
    // Takes the close notices and looks whether any master still holds the
    // slave side; when none does, puts the line back as it was opened. True
    // when it did.
    bool tidyIfLeft();
    // Bytes on their way to the slave side that nobody has read yet; -1 when
    // that cannot be told.
    int unread() const;

private:
    bool openOwnEnd();

    int m_master = -1;
    // The simulator's own descriptor of the slave side, read-only (its close
    // is no notice). Kept open, or reading the master side fails with EIO
    // whenever no master is there; and through it alone can an unprivileged
    // simulator end a gone master's exclusive use.
    int m_slave = -1;
    int m_notice = -1; // inotify descriptor
    termios m_fresh{}; // the raw line as opened
    std::string m_path;
    std::mutex m_namesMutex; // a name is added by the owner while the serving thread may hang up
    std::vector<std::string> m_names;
};

} // namespace drivesim
