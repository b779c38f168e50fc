#include "TrialFixture.h"

#include "app/ui/LinkState.h"
#include "app/ui/MainWnd.h"
#include "linkport/CLinkport.h"

#include <QtGlobal>

#include <unistd.h>

bool TrialFixture::start(const drivesim::FaultOptions &faults, const drivesim::Timing &timing,
                         bool viaLinkPath)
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
    if (viaLinkPath) {
        m_dir = std::make_unique<QTemporaryDir>();
        m_linkPath = m_dir->filePath(QStringLiteral("axdrive")).toLocal8Bit();
        if (symlink(port.c_str(), m_linkPath.constData()) != 0) {
            qWarning("cannot link %s", m_linkPath.constData());
            return false;
        }
        port = m_linkPath.toStdString();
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
    m_sim->clearRequests();
    return true;
}

void TrialFixture::stop()
{
    m_app.reset();
    m_sim.reset();
    m_gone.reset();
    m_dir.reset();
    m_linkPath.clear();
}

void TrialFixture::unplug()
{
    m_sim->stop();
    if (!m_linkPath.isEmpty())
        unlink(m_linkPath.constData());
}

bool TrialFixture::replaceDrive(const drivesim::Timing &timing)
{
    if (m_linkPath.isEmpty())
        return false;
    m_sim->stop(); // hangs the pty up
    m_gone = std::move(m_sim);
    m_sim = std::make_unique<drivesim::DriveSim>(1);
    m_sim->setTiming(timing);
    std::string error;
    if (!m_sim->start(&error)) {
        qWarning("simulator: %s", error.c_str());
        return false;
    }
    unlink(m_linkPath.constData());
    return symlink(m_sim->portPath().c_str(), m_linkPath.constData()) == 0;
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
    for (const auto &r : m_sim->requests())
        if (r.function == 6 && !r.values.empty())
            out.emplace_back(r.address, r.values[0]);
    return out;
}
