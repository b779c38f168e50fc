#include "link/CLinkWatch.h"

#include "linkport/CLinkport.h"

#include <QFileInfo>
#include <QSerialPortInfo>

namespace {

// The device file a path names, symbolic links followed; the path itself
// when it names nothing.
QString deviceFile(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

CLinkWatch::PortLister &portLister()
{
    static CLinkWatch::PortLister lister;
    return lister;
}

QList<CLinkWatch::SerialPort> serialPorts()
{
    if (portLister())
        return portLister()();
    QList<CLinkWatch::SerialPort> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports.append({info.systemLocation(), info.serialNumber()});
    return ports;
}

QString serialNumberOf(const QString &path)
{
    const QString device = deviceFile(path);
    for (const CLinkWatch::SerialPort &port : serialPorts())
        if (deviceFile(port.path) == device)
            return port.serialNumber;
    return QString();
}

} // namespace

void CLinkWatch::setPortLister(PortLister lister) { portLister() = std::move(lister); }

CLinkWatch::CLinkWatch(CLinkport *link, QObject *parent) : QObject(parent), m_pLink(link)
{
    connect(&m_timer, &QTimer::timeout, this, &CLinkWatch::check);
    m_timer.start(kIntervalMs);
}

void CLinkWatch::check()
{
    if (!m_bLost) {
        if (m_pLink->CheckLink()) {
            m_bLost = true;
            emit linkLost(QString::fromStdString(m_pLink->PortPath()));
        } else if (m_pLink->GetConnectStatus()) {
            // Each open may have reached another adapter at the same path.
            if (!m_bSeenOpen)
                m_strOpenPath.clear();
            m_bSeenOpen = true;
            rememberDevice();
        } else {
            m_bSeenOpen = false;
        }
        return;
    }
    if (!m_pLink->LinkLost()) { // the connection dialog took over
        m_bLost = false;
        m_bSeenOpen = false;
        emit linkReset();
        return;
    }
    const QString where = whereIsDevice();
    if (where.isEmpty())
        return;
    // A path that still leads to the device is kept (a symbolic link the
    // user chose); otherwise the device is opened where it is now.
    const QString path = QString::fromStdString(m_pLink->PortPath());
    const bool samePath = deviceFile(path) == deviceFile(where);
    if (!m_pLink->ReopenCom(samePath ? nullptr : where.toLocal8Bit().constData()))
        return;
    m_bLost = false;
    rememberDevice();
    emit linkBack(QString::fromStdString(m_pLink->PortPath()));
}

void CLinkWatch::rememberDevice()
{
    const QString path = QString::fromStdString(m_pLink->PortPath());
    if (path == m_strOpenPath)
        return;
    m_strOpenPath = path;
    m_strSerial = serialNumberOf(path);
}

QString CLinkWatch::whereIsDevice() const
{
    const QString path = QString::fromStdString(m_pLink->PortPath());
    if (m_strSerial.isEmpty() || path != m_strOpenPath)
        return QFileInfo::exists(path) ? path : QString();
    // An adapter with a serial number is found by it: another adapter that
    // got its old name is not the drive's.
    for (const SerialPort &port : serialPorts())
        if (port.serialNumber == m_strSerial)
            return port.path;
    return QString();
}
