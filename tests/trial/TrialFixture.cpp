/*
 * Runs the program and a simulated drive in one process, joined by a pseudo-terminal, so that
 * tests can work the windows and read the requests the drive logged. A start must succeed before
 * the accessors are used, as they dereference what it creates. startViaLink() puts a symbolic link
 * in between, which unplug() removes and replaceDrive() points at a new simulator.
 */
#include "TrialFixture.h"

#include "ui/LinkState.h"
#include "ui/MainWnd.h"
#include "linkport/CLinkport.h"

#include <QFile>
#include <QtGlobal>

bool TrialFixture::start(const drivesim::FaultOptions &faults, const drivesim::Timing &timing)
{
    m_app = std::make_unique<AppFixture>();
    if (!m_app->started())
        return false;
    m_sim = std::make_unique<drivesim::DriveSim>(1);
    m_sim->setFaults(faults);
    m_sim->setTiming(timing);
    std::string error;
    if (!m_sim->start(&error)) {
        qWarning("simulator: %s", error.c_str());
        return false;
    }
    std::string port = m_sim->portPath();
    if (m_linkDir) {
        const QString path = m_linkDir->filePath(QStringLiteral("drive"));
        if (!QFile::link(QString::fromStdString(port), path)) {
            qWarning("cannot link %s", qPrintable(path));
            return false;
        }
        port = path.toStdString();
    }
    CLinkport *l = link();
    l->SetReceiveTimeOut(200);
    l->ConfigCom(port.c_str(), "115200", "8", "ODD", "1");
    if (!l->OpenCom()) {
        qWarning("port: %s", l->LastOpenError().c_str());
        return false;
    }
    l->SetCurrentUseMode(1);
    g_nDeviceNo = 1;
    m_app->frame()->EnableDriveCommands();
    // Whatever was sent while connecting is dropped, so a test's log holds only its own requests.
    m_sim->clearRequests();
    return true;
}

bool TrialFixture::startViaLink(const drivesim::FaultOptions &faults, const drivesim::Timing &timing)
{
    m_linkDir = std::make_unique<QTemporaryDir>();
    return m_linkDir->isValid() && start(faults, timing);
}

void TrialFixture::unplug()
{
    m_sim->stop();
    if (m_linkDir)
        QFile::remove(m_linkDir->filePath(QStringLiteral("drive")));
}

bool TrialFixture::replaceDrive(const drivesim::Timing &timing)
{
    if (!m_linkDir)
        return false;
    m_sim->stop(); // hangs the pty up
    // Kept rather than destroyed, so that gone() can still reach it.
    m_gone = std::move(m_sim);
    m_sim = std::make_unique<drivesim::DriveSim>(1);
    m_sim->setTiming(timing);
    std::string error;
    if (!m_sim->start(&error)) {
        qWarning("simulator: %s", error.c_str());
        return false;
    }
    const QString path = m_linkDir->filePath(QStringLiteral("drive"));
    // QFile::link fails when the name already exists.
    QFile::remove(path);
    return QFile::link(QString::fromStdString(m_sim->portPath()), path);
}

void TrialFixture::stop()
{
    // The program goes before the simulators, so its link is closed while the other end still
    // exists.
    m_app.reset();
    m_sim.reset();
    m_gone.reset();
    m_linkDir.reset();
}

CLinkport *TrialFixture::link() const { return m_app->frame()->m_pLinkport; }

std::vector<int> TrialFixture::addresses(int function) const
{
    std::vector<int> out;
    for (const auto &r : m_sim->requests())
        if (r.function == function)
            out.push_back(r.address);
    return out;
}

std::vector<std::pair<int, int>> TrialFixture::writes() const
{
    std::vector<std::pair<int, int>> out;
    // Modbus function 6 writes a single register, so values[0] is all it carries; the check keeps
    // the index valid.
    for (const auto &r : m_sim->requests())
        if (r.function == 6 && !r.values.empty())
            out.emplace_back(r.address, r.values[0]);
    return out;
}
