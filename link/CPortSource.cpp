#include "link/CPortSource.h"

#include "simports/PortRegistry.h"

#include <QDir>
#include <QSerialPortInfo>

namespace {
CPortSource::SystemReader &reader()
{
    static CPortSource::SystemReader r;
    return r;
}

std::optional<QStringList> readSystemPorts()
{
    // Qt finds the ports through udev, /sys/class/tty or /dev; with none of
    // them readable the system's list cannot be read.
    if (!QDir(QStringLiteral("/sys/class/tty")).isReadable()
        && !QDir(QStringLiteral("/dev")).isReadable())
        return std::nullopt;
    QStringList ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports << info.systemLocation();
    return ports;
}
} // namespace

std::optional<QStringList> CPortSource::systemPorts()
{
    return reader() ? reader()() : readSystemPorts();
}

QStringList CPortSource::simulatorPorts()
{
    QStringList ports;
    for (const std::string &p : portregistry::publishedPorts())
        ports << QString::fromStdString(p);
    return ports;
}

void CPortSource::setSystemReader(SystemReader r) { reader() = std::move(r); }
