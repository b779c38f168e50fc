#pragma once
// The serial link of a drive command: the port opened from the command
// line's settings, and drive calls whose failures become one clear line.

#include "cli/CliArgs.h"
#include "linkport/CLinkport.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <vector>

namespace cli {

struct DriveOptions
{
    QString port;
    QString baud = QStringLiteral("9600");
    QString parity = QStringLiteral("ODD");
    QList<int> devices;
    QString model; // as given; the commands that use the drive database check it (DriveModels.h)
};

// A drive call that failed, as the drive or the link told it. text() is the
// whole message line ("drive 1 on /dev/ttyUSB0: writing registers 40..59:
// refused, illegal data value (exception 3)"); the fields say which request
// it was, so that a caller can tell what of a transfer landed before it.
class DriveFailure : public Failure
{
public:
    DriveFailure(const QString &text, int device, int first, int count, LinkErrorKind kind, int exception,
                 const QString &reason)
        : Failure(text), device(device), first(first), count(count), kind(kind), exception(exception),
          reason(reason)
    {
    }
    // The same failure in other words (a transfer's report of what landed).
    DriveFailure retold(const QString &text) const
    {
        return DriveFailure(text, device, first, count, kind, exception, reason);
    }

    // Exception 2 or 3: the drive would not take the address or the value;
    // nothing of the request was carried out.
    bool refused() const { return kind == LinkErrorKind::Exception && (exception == 2 || exception == 3); }
    // Exception 4: the drive failed while carrying the request out.
    bool deviceFailure() const { return kind == LinkErrorKind::Exception && exception == 4; }
    // The port is gone (unplugged, hung up) or failed: nothing more can be
    // sent over it.
    bool portLost() const { return kind == LinkErrorKind::PortClosed || kind == LinkErrorKind::Io; }

    int device;         // station asked
    int first;          // first register of the request
    int count;          // registers in it (1 for a single write)
    LinkErrorKind kind; // what went wrong
    int exception;      // the drive's exception code for kind Exception, else 0
    QString reason;     // the cause alone: "no answer within 200 ms", "device failure (exception 4)"
};

// The options every drive command takes (all with a value).
QSet<QString> driveValued();

// The drive options of a command line; throws UsageError.
DriveOptions driveOptions(const Args &a);

// Exchanges under the program's retry rule (linkport/LinkRetry.h): a reply
// lost or garbled is tried once more, a refusal is final, a command word is
// sent once. Every failure is thrown as DriveFailure.
class DriveLink
{
public:
    // Opens the port (8 data bits, 1 stop bit, 200 ms reply time-out);
    // throws Failure with the reason when it cannot.
    explicit DriveLink(const DriveOptions &options);
    ~DriveLink();

    // The whole reply frame of a block read (address, function, byte count,
    // registers high byte first, CRC).
    std::vector<std::uint8_t> batchRead(int device, int first, int count);
    // Registers first .. first + count - 1 (at most 125) as signed values.
    std::vector<std::int16_t> read(int device, int first, int count);
    std::int16_t read(int device, int reg) { return read(device, reg, 1)[0]; }
    // One register (function 6), taken once the drive echoed it; a
    // broadcast (device 0) once it is sent. A command word (run, arm, save,
    // clear, stop) is sent once only: retry false.
    void write(int device, int reg, std::int16_t value, bool retry = true);
    // A block (function 16, 2 bytes per register, high byte first).
    void writeBlock(int device, int first, const std::vector<std::uint8_t> &bytes);

    CLinkport &link() { return m_link; }
    const DriveOptions &options() const { return m_options; }

    // A request made on link() by a routine the windows share (the save in
    // the drive, the one-by-one download) that failed, thrown as the
    // DriveFailure read() or write() would have thrown.
    [[noreturn]] void readFailed(const CLinkError &e, int device, int first, int count);
    [[noreturn]] void writeFailed(const CLinkError &e, int device, int reg, std::int16_t value);

private:
    // what: the request in words ("writing 5 to register 34").
    [[noreturn]] void fail(const CLinkError &e, int device, int first, int count, const QString &what);

    DriveOptions m_options;
    CLinkport m_link;
};

} // namespace cli
