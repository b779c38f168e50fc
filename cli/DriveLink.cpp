#include "cli/DriveLink.h"

namespace cli {

namespace {
constexpr int kReplyTimeoutMs = 200;
} // namespace

QSet<QString> driveValued()
{
    return {QStringLiteral("port"), QStringLiteral("baud"), QStringLiteral("parity"),
            QStringLiteral("device"), QStringLiteral("model")};
}

DriveOptions driveOptions(const Args &a)
{
    DriveOptions o;
    o.port = a.required(QStringLiteral("port"));
    o.baud = a.value(QStringLiteral("baud"), o.baud);
    static const QStringList bauds{"9600", "19200", "38400", "57600", "115200"};
    if (!bauds.contains(o.baud))
        throw UsageError(QStringLiteral("--baud takes %1").arg(bauds.join(u'|')));
    const QString parity = a.value(QStringLiteral("parity"), QStringLiteral("odd")).toLower();
    if (parity != QLatin1String("odd") && parity != QLatin1String("even") && parity != QLatin1String("none"))
        throw UsageError(QStringLiteral("--parity takes odd|even|none"));
    o.parity = parity.toUpper();
    o.devices = deviceList(a.required(QStringLiteral("device")));
    o.model = a.value(QStringLiteral("model"));
    return o;
}

DriveLink::DriveLink(const DriveOptions &options) : m_options(options)
{
    m_link.SetReceiveTimeOut(kReplyTimeoutMs);
    m_link.ConfigCom(options.port.toLocal8Bit().constData(), options.baud.toLatin1().constData(), "8",
                     options.parity.toLatin1().constData(), "1");
    if (!m_link.OpenCom())
        throw Failure(QStringLiteral("cannot open %1: %2")
                          .arg(options.port, QString::fromLocal8Bit(m_link.LastOpenError().c_str())));
}

DriveLink::~DriveLink() { m_link.CloseCom(); }

namespace {

// The cause of a failed exchange in the words a user of the drive knows.
QString reasonOf(const CLinkError &e, CLinkport &link, int timeoutMs)
{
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
    return count == 1 ? QStringLiteral("register %1").arg(first)
                      : QStringLiteral("registers %1..%2").arg(first).arg(first + count - 1);
}

// A failure of the line itself (a reply lost or garbled) is worth one more
// try; a refusal by the drive or a port that failed is not.
bool worthRetrying(const CLinkError &e)
{
    switch (e.kind()) {
    case LinkErrorKind::Timeout:
    case LinkErrorKind::BadCrc:
    case LinkErrorKind::BadFrame:
    case LinkErrorKind::WrongAddress:
        return true;
    default:
        return false;
    }
}

} // namespace

void DriveLink::fail(const CLinkError &e, int device, int first, int count, const QString &what)
{
    const QString reason = reasonOf(e, m_link, kReplyTimeoutMs);
    throw DriveFailure(QStringLiteral("drive %1 on %2: %3: %4").arg(device).arg(m_options.port, what, reason),
                       device, first, count, e.kind(), e.exceptionCode(), reason);
}

std::vector<std::uint8_t> DriveLink::batchRead(int device, int first, int count)
{
    for (int attempt = 0;; ++attempt) {
        try {
            return m_link.BatchRead(std::uint8_t(device), std::uint16_t(first), std::uint16_t(count));
        } catch (const CLinkError &e) {
            if (attempt > 0 || !worthRetrying(e))
                fail(e, device, first, count, QStringLiteral("reading ") + registers(first, count));
        }
    }
}

std::vector<std::int16_t> DriveLink::read(int device, int first, int count)
{
    const std::vector<std::uint8_t> reply = batchRead(device, first, count);
    std::vector<std::int16_t> values(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        values[std::size_t(i)] = std::int16_t(reply[3 + 2 * i] << 8 | reply[4 + 2 * i]);
    return values;
}

void DriveLink::write(int device, int reg, std::int16_t value, bool retry)
{
    for (int attempt = 0;; ++attempt) {
        try {
            m_link.WriteRegister(std::uint8_t(device), std::uint16_t(reg), value);
            return;
        } catch (const CLinkError &e) {
            if (!retry || attempt > 0 || !worthRetrying(e))
                fail(e, device, reg, 1, QStringLiteral("writing %1 to register %2").arg(value).arg(reg));
        }
    }
}

void DriveLink::writeBlock(int device, int first, const std::vector<std::uint8_t> &bytes)
{
    const int count = int(bytes.size() / 2);
    for (int attempt = 0;; ++attempt) {
        try {
            m_link.WriteRegisters(std::uint8_t(device), std::uint16_t(first), std::uint16_t(count), bytes);
            return;
        } catch (const CLinkError &e) {
            if (attempt > 0 || !worthRetrying(e))
                fail(e, device, first, count, QStringLiteral("writing ") + registers(first, count));
        }
    }
}

} // namespace cli
