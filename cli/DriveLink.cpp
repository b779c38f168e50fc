#include "cli/DriveLink.h"

#include "common/MonitorMap.h"

namespace cli {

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
    o.model = a.value(QStringLiteral("model"), o.model);
    return o;
}

DriveLink::DriveLink(const DriveOptions &options) : m_options(options)
{
    m_link.SetReceiveTimeOut(200);
    m_link.ConfigCom(options.port.toLocal8Bit().constData(), options.baud.toLatin1().constData(), "8",
                     options.parity.toLatin1().constData(), "1");
    if (!m_link.OpenCom())
        throw Failure(QStringLiteral("cannot open %1: %2")
                          .arg(options.port, QString::fromLocal8Bit(m_link.LastOpenError().c_str())));
}

DriveLink::~DriveLink() { m_link.CloseCom(); }

void DriveLink::fail(int device, const CLinkError &e) const
{
    QString why;
    switch (e.kind()) {
    case LinkErrorKind::Timeout: why = QStringLiteral("no answer"); break;
    case LinkErrorKind::BadCrc: why = QStringLiteral("a reply with a bad CRC"); break;
    case LinkErrorKind::Exception:
        why = QStringLiteral("refused the request (exception %1)").arg(e.exceptionCode());
        break;
    case LinkErrorKind::WrongAddress: why = QStringLiteral("a reply from another station"); break;
    case LinkErrorKind::BadFrame: why = QStringLiteral("a malformed reply"); break;
    case LinkErrorKind::Io: why = QStringLiteral("the port failed"); break;
    case LinkErrorKind::PortClosed: why = QStringLiteral("the port is closed"); break;
    case LinkErrorKind::BadRequest: why = QStringLiteral("a request the link cannot send"); break;
    }
    throw Failure(QStringLiteral("drive %1 on %2: %3 (%4)")
                      .arg(device)
                      .arg(m_options.port, why, QString::fromLocal8Bit(e.what())));
}

namespace {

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

std::vector<std::uint8_t> DriveLink::batchRead(int device, int first, int count)
{
    for (int attempt = 0;; ++attempt) {
        try {
            return m_link.BatchRead(std::uint8_t(device), std::uint16_t(first), std::uint16_t(count));
        } catch (const CLinkError &e) {
            if (attempt > 0 || !worthRetrying(e))
                fail(device, e);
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
    // Function 6, as the windows write one register. Its result is the value
    // the drive echoed, -1 on any failure; for a value of -1 itself the
    // register is read back to tell the two apart, except in the monitor
    // block, which the drive keeps changing itself (a phase current's noise
    // reads -1 one moment and 0 the next).
    const bool live = reg >= monitormap::kFirstRegister &&
                      reg < monitormap::kFirstRegister + monitormap::kRegisterCount;
    for (int attempt = 0; attempt < (retry ? 2 : 1); ++attempt) {
        const std::int16_t echoed = m_link.WriteValue(std::uint8_t(device), std::uint16_t(reg), value);
        if (echoed == value && (value != -1 || device == 0 || live || read(device, reg) == -1))
            return;
    }
    throw Failure(QStringLiteral("drive %1 on %2: writing register %3 failed")
                      .arg(device)
                      .arg(m_options.port)
                      .arg(reg));
}

void DriveLink::writeBlock(int device, int first, const std::vector<std::uint8_t> &bytes)
{
    const int count = int(bytes.size() / 2);
    for (int attempt = 0;; ++attempt) {
        try {
            if (m_link.BatchWrite(std::uint8_t(device), std::uint16_t(first), std::uint16_t(count), bytes) >= 0)
                return;
            throw Failure(QStringLiteral("drive %1 on %2 refused the values of registers %3..%4")
                              .arg(device)
                              .arg(m_options.port)
                              .arg(first)
                              .arg(first + count - 1));
        } catch (const CLinkError &e) {
            if (attempt > 0 || !worthRetrying(e))
                fail(device, e);
        }
    }
}

} // namespace cli
