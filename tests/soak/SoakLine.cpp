#include "SoakLine.h"

#include <cstdio>

#include <unistd.h>

namespace {
// The registers a drive keeps over a power cycle: its parameters (the
// monitor block 140..155 is the drive's own) and the trial run's position
// increment pair, plus its alarms.
constexpr std::uint16_t kParamEnd = 160;
constexpr std::uint16_t kKeptPairs[] = {330, 331};
constexpr std::uint16_t kAlarm1 = 160, kAlarm2 = 202;
} // namespace

SoakLine::SoakLine(const QByteArray &linkPath, const Options &options)
    : m_linkPath(linkPath), m_options(options), m_random(options.seed)
{
}

SoakLine::~SoakLine() { unlink(m_linkPath.constData()); }

bool SoakLine::startDrive(std::shared_ptr<drivesim::DriveSim> &sim, std::string *error)
{
    sim = std::make_shared<drivesim::DriveSim>(1);
    if (!sim->start(error))
        return false;
    unlink(m_linkPath.constData());
    if (symlink(sim->portPath().c_str(), m_linkPath.constData()) != 0) {
        if (error)
            *error = "cannot make the link " + m_linkPath.toStdString();
        return false;
    }
    return true;
}

bool SoakLine::start(std::string *error)
{
    if (!startDrive(m_drive, error))
        return false;
    m_generation = 1;
    m_drive->setFaults(m_options.faults);
    scheduleHangUp();
    return true;
}

void SoakLine::scheduleHangUp()
{
    // Between half and one and a half times the mean period.
    std::uniform_real_distribution<double> share(0.5, 1.5);
    m_due = Clock::now() + std::chrono::milliseconds(
                               std::int64_t(double(m_options.hangUpEvery.count()) * share(m_random)));
    m_state = State::Serving;
}

void SoakLine::hangUp()
{
    // The next request is answered, then the drive hangs up its pty.
    drivesim::FaultOptions faults = m_options.faults;
    drivesim::NamedFault hang;
    hang.kind = drivesim::NamedFault::Kind::HangUp;
    hang.nth = 1;
    faults.named.push_back(hang);
    m_drive->setFaults(faults);
    m_state = State::HangingUp;
    m_due = Clock::now() + std::chrono::seconds(3); // no request came: pull the plug
    ++m_hangUps;
}

void SoakLine::comeBack()
{
    std::shared_ptr<drivesim::DriveSim> next;
    std::string error;
    if (!startDrive(next, &error)) {
        std::printf("soak: the drive could not come back (%s); tried again later\n", error.c_str());
        m_due = Clock::now() + std::chrono::seconds(1);
        return;
    }
    for (std::uint16_t a = 0; a < kParamEnd; ++a)
        if (a < 140 || a > 155)
            next->setRegister(a, m_drive->registerValue(a));
    for (std::uint16_t a : kKeptPairs)
        next->setRegister(a, m_drive->registerValue(a));
    next->setRegister(53, 0); // the new drive stands
    next->setAlarms(m_drive->registerValue(kAlarm1), m_drive->registerValue(kAlarm2));
    next->setFaults(m_options.faults);
    m_drive = next; // the old one lives on with whoever still reads its memory
    ++m_generation;
    scheduleHangUp();
}

void SoakLine::tick()
{
    const auto now = Clock::now();
    switch (m_state) {
    case State::Serving:
        if (now >= m_due)
            hangUp();
        break;
    case State::HangingUp:
        if (m_drive->isRunning() && now < m_due)
            break;
        if (m_drive->isRunning())
            m_drive->stop();
        m_state = State::Down;
        m_due = now + m_options.down;
        break;
    case State::Down:
        if (now >= m_due)
            comeBack();
        break;
    }
}
