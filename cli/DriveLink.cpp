/*
 * Turns the drive options of a command line into an open serial port and wraps the exchanges on
 * it. driveOptions() checks the settings before DriveLink opens the port with them. Each exchange
 * goes through a linkretry routine, and a CLinkError from it is caught and handed to fail(), which
 * words the cause with reasonOf() and throws a DriveFailure. Callers thus get the message line
 * together with the station, registers and kind of error.
 */
#include "cli/DriveLink.h"

#include "linkport/LinkRetry.h"

namespace cli {

namespace {
constexpr int kReplyTimeoutMs = 200;
} // namespace

QSet<QString> driveValued()
{
    // Bare names, as parse() compares them once the dashes are gone; driveOptions() reads these
    // same five.
    return {QStringLiteral("port"), QStringLiteral("baud"), QStringLiteral("parity"),
            QStringLiteral("device"), QStringLiteral("model")};
}

DriveOptions driveOptions(const Args &a)
{
    DriveOptions o;
    o.port = a.required(QStringLiteral("port"));
    // Without --baud the default set in DriveOptions stays, and it passes the same check as a
    // given one.
    o.baud = a.value(QStringLiteral("baud"), o.baud);
    static const QStringList bauds{"9600", "19200", "38400", "57600", "115200"};
    if (!bauds.contains(o.baud))
        throw UsageError(QStringLiteral("--baud takes %1").arg(bauds.join(u'|')));
    const QString parity = a.value(QStringLiteral("parity"), QStringLiteral("odd")).toLower();
    if (parity != QLatin1String("odd") && parity != QLatin1String("even") && parity != QLatin1String("none"))
        throw UsageError(QStringLiteral("--parity takes odd|even|none"));
    // The parity is compared in lower case, so "Odd" is accepted, but kept in upper case like the
    // default in DriveOptions, the form handed to ConfigCom.
    o.parity = parity.toUpper();
    o.devices = deviceList(a.required(QStringLiteral("device")));
    // Taken unchecked, and empty when not given; requiredModel() is what compares a model with the
    // database.
    o.model = a.value(QStringLiteral("model"));
    return o;
}

DriveLink::DriveLink(const DriveOptions &options) : m_options(options)
{
    m_link.SetReceiveTimeOut(kReplyTimeoutMs);
    m_link.ConfigCom(options.port.toLocal8Bit().constData(), options.baud.toLatin1().constData(), "8",
                     options.parity.toLatin1().constData(), "1");
    // A throw here leaves the constructor unfinished, so ~DriveLink() does not run; m_link is
    // still destroyed as a member.
    if (!m_link.OpenCom())
        throw Failure(QStringLiteral("cannot open %1: %2")
                          .arg(options.port, QString::fromLocal8Bit(m_link.LastOpenError().c_str())));
}

DriveLink::~DriveLink() { m_link.CloseCom(); }

namespace {

// The cause of a failed exchange in the words a user of the drive knows.
QString reasonOf(const CLinkError &e, CLinkport &link, int timeoutMs)
{
    // Timeouts, damaged replies and port errors return their words right here. Only a drive's
    // exception reply goes on to the code table below.
    switch (e.kind()) {
    case LinkErrorKind::Timeout: return QStringLiteral("no answer within %1 ms").arg(timeoutMs);
    case LinkErrorKind::BadCrc: return QStringLiteral("a reply with a bad CRC");
    case LinkErrorKind::WrongAddress: return QStringLiteral("a reply from another station");
    case LinkErrorKind::BadFrame: return QStringLiteral("a malformed reply");
    case LinkErrorKind::Io:
        return QStringLiteral("the port failed (%1)").arg(QString::fromLocal8Bit(e.what()));
    case LinkErrorKind::PortClosed:
        return link.LinkLost() ? QStringLiteral("the port is gone (unplugged or hung up)")
                               : QStringLiteral("the port is closed");
    case LinkErrorKind::BadRequest:
        return QStringLiteral("a request the link cannot send (%1)").arg(QString::fromLocal8Bit(e.what()));
    case LinkErrorKind::Exception: break;
    }
    const int code = e.exceptionCode();
    switch (code) {
    case 1: return QStringLiteral("illegal function (exception 1)");
    case 2: return QStringLiteral("refused, illegal data address (exception 2)");
    case 3: return QStringLiteral("refused, illegal data value (exception 3)");
    case 4: return QStringLiteral("device failure (exception 4)");
    default: return QStringLiteral("exception %1").arg(code);
    }
}

QString registers(int first, int count)
{
    // The last register is first + count - 1: first 40 and count 20 give "registers 40..59", and a
    // count of 1 gives the singular form.
    return count == 1 ? QStringLiteral("register %1").arg(first)
                      : QStringLiteral("registers %1..%2").arg(first).arg(first + count - 1);
}

} // namespace

void DriveLink::fail(const CLinkError &e, int device, int first, int count, const QString &what)
{
    // The reason is used twice: at the end of the message line and alone in the reason field, so
    // that retold() can change the text and keep the cause.
    const QString reason = reasonOf(e, m_link, kReplyTimeoutMs);
    throw DriveFailure(QStringLiteral("drive %1 on %2: %3: %4").arg(device).arg(m_options.port, what, reason),
                       device, first, count, e.kind(), e.exceptionCode(), reason);
}

std::vector<std::uint8_t> DriveLink::batchRead(int device, int first, int count)
{
    try {
        // The casts narrow without a check, so device must fit 8 bits and first and count 16 bits.
        // Stations from deviceList() do, being at most 247.
        return linkretry::batchRead(m_link, std::uint8_t(device), std::uint16_t(first), std::uint16_t(count));
    } catch (const CLinkError &e) {
        // fail() is declared [[noreturn]], which is why this function needs no return after the
        // catch. Exceptions other than CLinkError pass through unchanged.
        fail(e, device, first, count, QStringLiteral("reading ") + registers(first, count));
    }
}

void DriveLink::readFailed(const CLinkError &e, int device, int first, int count)
{
    fail(e, device, first, count, QStringLiteral("reading ") + registers(first, count));
}

void DriveLink::writeFailed(const CLinkError &e, int device, int reg, std::int16_t value)
{
    // A single write is reported as a block of one register, so callers can treat first and count
    // alike for both kinds of write.
    fail(e, device, reg, 1, QStringLiteral("writing %1 to register %2").arg(value).arg(reg));
}

std::vector<std::int16_t> DriveLink::read(int device, int first, int count)
{
    try {
        return linkretry::readValues(m_link, std::uint8_t(device), std::uint16_t(first), std::uint16_t(count));
    } catch (const CLinkError &e) {
        readFailed(e, device, first, count);
    }
}

void DriveLink::write(int device, int reg, std::int16_t value, bool retry)
{
    try {
        // Writing a plain value twice leaves the same value in the register. A command word whose
        // reply was lost may already have been carried out, so with retry false it goes through
        // writeCommand instead.
        if (retry)
            linkretry::writeValue(m_link, std::uint8_t(device), std::uint16_t(reg), value);
        else
            linkretry::writeCommand(m_link, std::uint8_t(device), std::uint16_t(reg), value);
    } catch (const CLinkError &e) {
        writeFailed(e, device, reg, value);
    }
}

void DriveLink::writeBlock(int device, int first, const std::vector<std::uint8_t> &bytes)
{
    // Two bytes make a register, so 40 bytes are 20 registers; bytes must hold whole pairs.
    const int count = int(bytes.size() / 2);
    try {
        linkretry::writeRegisters(m_link, std::uint8_t(device), std::uint16_t(first), std::uint16_t(count),
                                  bytes);
    } catch (const CLinkError &e) {
        fail(e, device, first, count, QStringLiteral("writing ") + registers(first, count));
    }
}

} // namespace cli
