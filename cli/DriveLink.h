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
    QString model = QStringLiteral("KTA_X");
};

// The options every drive command takes (all with a value).
QSet<QString> driveValued();

// The drive options of a command line; throws UsageError.
DriveOptions driveOptions(const Args &a);

// Each exchange whose reply was lost or garbled is tried once more (writes
// carry values, so a repeat does the same); a refusal is final.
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
    // One register (function 6); throws Failure when the write fails.
    // A command word that starts something (a move) is sent once only:
    // retry false.
    void write(int device, int reg, std::int16_t value, bool retry = true);
    // A block (function 16); throws Failure when the drive refuses it.
    void writeBlock(int device, int first, const std::vector<std::uint8_t> &bytes);

    CLinkport &link() { return m_link; }
    const DriveOptions &options() const { return m_options; }

private:
    [[noreturn]] void fail(int device, const CLinkError &e) const;

    DriveOptions m_options;
    CLinkport m_link;
};

} // namespace cli
