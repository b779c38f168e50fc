/*
 * Connects a bare CLinkport, without the program's windows, to a simulated drive and fills the
 * options a tuning run needs from the database and the drive's registers. The port is opened
 * through a symbolic link in a temporary folder, so a drive can vanish, return or be exchanged
 * while the path stays the same. start() comes first, since the other steps use the simulator and
 * settings it stores; run() then waits in a local event loop for the assistant's result.
 */
#include "TuneFixture.h"

#include "common/DriveRegisters.h"
#include "linkport/CLinkport.h"
#include "params/MotorData.h"
#include "sim/ServoModel.h"
#include "trial/TuneDrive.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QtGlobal>

TuneFixture::TuneFixture() = default;

TuneFixture::~TuneFixture()
{
    // The port is closed before the drives behind it stop.
    if (m_link)
        m_link->CloseCom();
    if (m_sim)
        m_sim->stop();
    if (m_other)
        m_other->stop();
}

bool TuneFixture::relink(drivesim::DriveSim &sim)
{
    const QString path = m_dir.filePath(QStringLiteral("drive"));
    // QFile::link does not replace an existing name, so the old link has to go first.
    QFile::remove(path);
    return QFile::link(QString::fromStdString(sim.portPath()), path);
}

// Builds a started drive from the stored model and line speed, so the one plugOther() makes
// matches the first. Null, after a warning, when the model is unknown or the start fails.
std::unique_ptr<drivesim::DriveSim> TuneFixture::simulator(const drivesim::LoadSettings &load) const
{
    auto sim = std::make_unique<drivesim::DriveSim>(1);
    if (!sim->setModel(m_model)) {
        qWarning("simulator: no model %s", m_model.c_str());
        return nullptr;
    }
    drivesim::Timing timing;
    timing.captureSpeed = m_wireBaud > 0 ? 1 : 0; // at the line's speed the drive keeps real time
    sim->setTiming(timing);
    drivesim::FaultOptions faults;
    faults.wireBaud = m_wireBaud;
    sim->setFaults(faults);
    sim->setLoad(load);
    std::string error;
    if (!sim->start(&error)) {
        qWarning("simulator: %s", error.c_str());
        return nullptr;
    }
    return sim;
}

bool TuneFixture::start(const drivesim::LoadSettings &load, int wireBaud, const std::string &model)
{
    if (!m_dir.isValid())
        return false;
    // Stored before the call to simulator(), which reads both.
    m_wireBaud = wireBaud;
    m_model = model;
    m_sim = simulator(load);
    if (!m_sim || !relink(*m_sim))
        return false;
    m_link = std::make_unique<CLinkport>();
    m_link->SetReceiveTimeOut(200);
    const QByteArray path = m_dir.filePath(QStringLiteral("drive")).toLocal8Bit();
    m_link->ConfigCom(path.constData(), "115200", "8", "NONE", "1");
    if (!m_link->OpenCom()) {
        qWarning("port: %s", m_link->LastOpenError().c_str());
        return false;
    }
    m_link->SetCurrentUseMode(1);

    const motordata::MotorRead motor = motordata::readMotor(drivesim::ServoModel::kMotorCode, QStringLiteral(LUMODB_DB));
    const motordata::RangesRead ranges =
        motordata::readRanges(QString::fromStdString(model), tune::touchedRegisters(), QStringLiteral(LUMODB_DB));
    if (!motor.motor || !ranges.error.isEmpty()) {
        qWarning("database: %s %s", qPrintable(motor.error), qPrintable(ranges.error));
        return false;
    }
    m_options = {};
    m_options.device = 1;
    m_options.secondAlarm = drivereg::hasSecondAlarm(model);
    m_options.motor.ratedTorque = motor.motor->ratedTorque;
    m_options.motor.rotorInertia = motor.motor->rotorInertia;
    for (const auto &[reg, range] : ranges.ranges)
        m_options.ranges[reg] = {range.first, range.second};
    // Read straight from the simulator, so nothing goes over the link. Registers are unsigned
    // 16-bit words holding signed values: 65535 becomes -1.
    auto reg = [this](std::uint16_t a) { return double(std::int16_t(m_sim->drive(1).registerValue(a))); };
    using namespace drivereg;
    // Whole revolutions count 10000 pulses each: 2 revolutions and 500 pulses make 20500.
    m_options.travel.travelPulses = reg(kRevolutions) * 10000 + reg(kPulses);
    m_options.travel.speedRpm = reg(kSpeed);
    m_options.travel.accelMs = reg(kAccelTime);
    m_options.travel.decelMs = reg(kDecelTime);
    return true;
}

void TuneFixture::unplug()
{
    // The simulator is stopped but kept, for plugBack() to start again.
    m_sim->stop();
    QFile::remove(m_dir.filePath(QStringLiteral("drive")));
}

bool TuneFixture::plugBack()
{
    std::string error;
    if (!m_sim->start(&error)) {
        qWarning("simulator: %s", error.c_str());
        return false;
    }
    // The restarted simulator may have a different pty, so the link is made anew.
    return relink(*m_sim);
}

// Puts a second drive with the same load behind the path, its registers changed as given. m_sim is
// neither stopped nor replaced, so touched() can still be asked about either.
bool TuneFixture::plugOther(const std::map<std::uint16_t, std::uint16_t> &registers)
{
    m_other = simulator(m_sim->load());
    if (!m_other)
        return false;
    for (const auto &[reg, value] : registers)
        m_other->setRegister(reg, value);
    return relink(*m_other);
}

std::map<std::uint16_t, std::uint16_t> TuneFixture::touched(drivesim::DriveSim &sim)
{
    std::map<std::uint16_t, std::uint16_t> values;
    for (std::uint16_t reg : tune::touchedRegisters())
        values[reg] = sim.drive(1).registerValue(reg);
    // The motor code is added to the registers tuning touches, so a comparison also notices a
    // different motor.
    values[drivereg::kMotorCode] = sim.drive(1).registerValue(drivereg::kMotorCode);
    return values;
}

std::optional<tune::TuneResult> TuneFixture::run(tune::TuneAssistant &assistant, const tune::TuneOptions &options,
                                                 const std::function<void(const tune::TuneRun &)> &onRow,
                                                 int timeoutMs)
{
    std::optional<tune::TuneResult> result;
    QEventLoop loop;
    // With loop as the context object these connections end when it is destroyed, so the functions
    // cannot run once the locals they refer to are gone.
    const auto rows = QObject::connect(&assistant, &tune::TuneAssistant::runDone, &loop,
                                       [&](const tune::TuneRun &row) {
                                           if (onRow)
                                               onRow(row);
                                       });
    const auto end = QObject::connect(&assistant, &tune::TuneAssistant::finished, &loop,
                                      [&](const tune::TuneResult &r) {
                                          result = r;
                                          loop.quit();
                                      });
    // On timeout the loop ends with result still empty, which is also what the caller gets when
    // start() refuses.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (assistant.start(options))
        loop.exec();
    QObject::disconnect(rows);
    QObject::disconnect(end);
    return result;
}
