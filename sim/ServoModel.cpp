#include "sim/ServoModel.h"

#include "common/DriveRegisters.h"
#include "common/DriveSignals.h"
#include "sim/LumoTables.h"

#include <algorithm>
#include <cmath>

namespace drivesim {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A 400 W motor: rated 1.27 Nm at 2.8 A, three times that at most, some
// friction. Its winding is modelled here; its rated torque, rotor inertia and
// torque constant come from the drive database's MotorData.
constexpr double kPolePairs = 4;
// The motor's name-plate data from the drive database's MotorData.
constexpr lumodb::Motor benchMotor()
{
    for (const lumodb::Motor &m : lumodb::kMotors)
        if (m.code == ServoModel::kMotorCode)
            return m;
    return {-1, 0, 0, 0};
}
constexpr lumodb::Motor kMotor = benchMotor();
static_assert(kMotor.code == ServoModel::kMotorCode, "the drive database holds the simulator's motor");
constexpr double kRotorInertia = kMotor.rotorInertia;     // kg m^2
constexpr double kTorqueConstant = kMotor.torqueConstant; // Nm per A of q-axis current (peak phase current)
constexpr double kBackEmf = kTorqueConstant / 1.5; // V s/rad, peak phase voltage
constexpr double kResistance = 1.5;         // ohm
constexpr double kInductance = 0.004;       // H
constexpr double kRatedTorque = kMotor.ratedTorque; // Nm
constexpr double kPeakTorque = 3 * kRatedTorque; // what the motor and the power stage give at most
constexpr double kVoltageLimit = 310 / 1.7320508; // the bus, as a phase voltage
constexpr double kViscousFriction = 2e-4;   // Nm s/rad
constexpr double kFrictionSpeed = 0.5;      // rad/s over which the Coulomb friction builds up
constexpr double kSpeedLimit = 5000 * 2 * kPi / 60; // rad/s
constexpr double kCurrentNoise = 0.06;      // A, peak noise of a current sensor
constexpr double kAbsoluteOffset = 1234567; // counts of the absolute encoder at power-up

constexpr double kCountsToRad = 2 * kPi / ServoModel::kCountsPerRev;
constexpr double kRadPerSToRpm = 60 / (2 * kPi);

double nonNegative(std::uint16_t v) { return std::max(0, int(static_cast<std::int16_t>(v))); }

// First-order low pass over one step of length dt; a time constant of 0 passes.
double lowPass(double state, double input, double tau, double dt)
{
    return tau <= 0 ? input : state + (input - state) * dt / (tau + dt);
}

constexpr double kControlHz = 1 / ServoModel::kTick;
// Largest angle (rad) the shaft's mode turns by in one integration step.
constexpr double kShaftStepAngle = 0.05;

dsp::Biquad notch(double hz, int width, int depth)
{
    return dsp::Biquad::notch(hz, width, depth, kControlHz);
}

} // namespace

double LoadSettings::stiffness(double rotorInertia) const
{
    if (rigid())
        return 0;
    const double load = inertiaRatio * rotorInertia;
    const double w = 2 * kPi * resonanceHz;
    return w * w * rotorInertia * load / (rotorInertia + load);
}

double LoadSettings::damping(double rotorInertia) const
{
    if (rigid())
        return 0;
    const double load = inertiaRatio * rotorInertia;
    return 2 * std::max(0.0, resonanceDamping) * 2 * kPi * resonanceHz * rotorInertia * load /
           (rotorInertia + load);
}

ServoGains ServoGains::fromRegisters(const std::uint16_t *regs)
{
    ServoGains g;
    g.positionGain = nonNegative(regs[drivereg::kPositionGain]);
    g.positionFeedForward = std::min(nonNegative(regs[drivereg::kPositionFeedForward]), 100.0) / 100;
    g.gearNumerator = std::max(1.0, nonNegative(regs[drivereg::kGearNumerator]));
    g.gearDenominator = std::max(1.0, nonNegative(regs[drivereg::kGearDenominator]));
    g.speedBandwidth = 2 * kPi * nonNegative(regs[drivereg::kSpeedGain]);
    g.inertiaRatio = nonNegative(regs[drivereg::kInertiaRatio]) / 100;
    g.speedIntegralTime = nonNegative(regs[drivereg::kSpeedIntegralTime]) * 1e-4;
    g.speedFilterTime = nonNegative(regs[drivereg::kSpeedFilter]) * 1e-5;
    g.torqueFeedForward = std::min(nonNegative(regs[drivereg::kSpeedFeedForward]), 200.0) / 100;
    g.torqueFilterTime = nonNegative(regs[drivereg::kTorqueFilter]) * 1e-5;
    g.currentBandwidth = 2 * kPi * nonNegative(regs[drivereg::kCurrentGain]) * 10;
    g.currentIntegralTime = nonNegative(regs[drivereg::kCurrentIntegralTime]) * 1e-5;
    g.forwardTorqueLimit = std::min(nonNegative(regs[drivereg::kForwardTorqueLimit]) / 100, kPeakTorque / kRatedTorque);
    g.reverseTorqueLimit = std::min(nonNegative(regs[drivereg::kReverseTorqueLimit]) / 100, kPeakTorque / kRatedTorque);
    g.notch1Hz = nonNegative(regs[drivereg::kNotch1Frequency]);
    g.notch1Depth = int(nonNegative(regs[drivereg::kNotch1Depth]));
    g.notch2Hz = nonNegative(regs[drivereg::kNotch2Frequency]);
    g.notch2Width = int(nonNegative(regs[drivereg::kNotch2Width]));
    g.notch2Depth = int(nonNegative(regs[drivereg::kNotch2Depth]));
    return g;
}

double ServoModel::rotorInertia() { return kRotorInertia; }

ServoModel::ServoModel()
{
    m_torqueFilter = dsp::Biquad::lowPass(m_gains.torqueFilterTime, kControlHz);
    m_notch1 = notch(m_gains.notch1Hz, m_gains.notch1Width, m_gains.notch1Depth);
    m_notch2 = notch(m_gains.notch2Hz, m_gains.notch2Width, m_gains.notch2Depth);
    setLoad(m_load);
}

void ServoModel::setGains(const ServoGains &g)
{
    const ServoGains &was = m_gains;
    if (g.torqueFilterTime != was.torqueFilterTime)
        m_torqueFilter.retune(dsp::Biquad::lowPass(g.torqueFilterTime, kControlHz));
    if (g.notch1Hz != was.notch1Hz || g.notch1Width != was.notch1Width ||
        g.notch1Depth != was.notch1Depth)
        m_notch1.retune(notch(g.notch1Hz, g.notch1Width, g.notch1Depth));
    if (g.notch2Hz != was.notch2Hz || g.notch2Width != was.notch2Width ||
        g.notch2Depth != was.notch2Depth)
        m_notch2.retune(notch(g.notch2Hz, g.notch2Width, g.notch2Depth));
    m_gains = g;
}

void ServoModel::setLoad(const LoadSettings &load)
{
    m_load = load;
    m_load.inertiaRatio = std::max(0.0, load.inertiaRatio);
    m_load.coulombFriction = std::max(0.0, load.coulombFriction);
    m_loadInertia = m_load.inertiaRatio * kRotorInertia;
    m_stiffness = m_load.stiffness(kRotorInertia);
    m_damping = m_load.damping(kRotorInertia);
    const double modeStep = 2 * kPi * m_load.resonanceHz * ServoModel::kTick / 2;
    m_shaftSteps = m_load.rigid() ? 1 : int(std::clamp(std::ceil(modeStep / kShaftStepAngle), 1.0, 256.0));
    m_loadAngle = m_angle; // unstrained
    m_loadSpeed = m_speed;
}

void ServoModel::resetFilters()
{
    m_torqueFilter.reset();
    m_notch1.reset();
    m_notch2.reset();
    m_torqueFiltered = 0;
}

bool ServoModel::startMove(const MoveSettings &move)
{
    if (m_tripLatched)
        return false;
    if (moving() && !m_stopRequested)
        return true; // a run is under way: the drive goes on with it
    if (!m_on)
        turnOn();
    m_commandBase = m_command;
    m_move.emplace(move);
    m_moveStart = m_ticks;
    m_run = true;
    m_stopRequested = false;
    return true;
}

void ServoModel::stop()
{
    if (m_move && m_run)
        m_move->stopAt(double(m_ticks - m_moveStart) * kTick);
    m_stopRequested = m_run;
}

bool ServoModel::takeTrip()
{
    const bool t = m_tripped;
    m_tripped = false;
    return t;
}

double ServoModel::position() const { return m_angle / kCountsToRad; }

void ServoModel::turnOn()
{
    m_on = true;
    m_command = m_commandPrev = m_commandBase = position();
    m_commandSpeedPrev = 0;
    m_move.reset();
    m_speedFiltered = m_speed;
    m_speedIntegral = m_currentIntegral = 0;
    resetFilters();
}

void ServoModel::turnOff()
{
    m_on = false;
    m_run = false;
    m_stopRequested = false;
    m_move.reset();
    m_currentRef = m_currentIntegral = m_voltage = 0;
    m_speedIntegral = 0;
    resetFilters();
}

void ServoModel::step(std::int64_t ticks)
{
    for (std::int64_t k = 0; k < ticks; ++k) {
        control();
        plant(kTick / 2);
        plant(kTick / 2);
        ++m_ticks;
    }
}

void ServoModel::control()
{
    const bool wanted = !m_tripLatched && (m_run || m_held);
    if (wanted && !m_on)
        turnOn();
    else if (!wanted && m_on)
        turnOff();

    const double pos = position();
    m_observedPosition = pos;
    m_observedSpeed = m_speed;
    m_observedCurrent = m_current;
    m_observedAngle = m_angle;
    if (!m_on) {
        // A drive whose servo is off lets its command follow the motor, so
        // that turning on does not jerk it.
        m_command = m_commandPrev = pos;
        m_speedRef = m_torqueCommand = 0;
        return;
    }

    const double t = double(m_ticks - m_moveStart) * kTick;
    const double gear = m_gains.gearNumerator / m_gains.gearDenominator;
    m_command = m_commandBase + (m_move ? gear * m_move->position(t) : 0);
    const double commandSpeed = (m_command - m_commandPrev) / kTick;         // counts/s
    const double commandAccel = (commandSpeed - m_commandSpeedPrev) / kTick; // counts/s^2
    m_commandPrev = m_command;
    m_commandSpeedPrev = commandSpeed;

    const double error = m_command - pos;
    if (std::fabs(error) > kFollowingErrorLimit) {
        m_tripped = m_tripLatched = true;
        turnOff();
        m_speedRef = m_torqueCommand = 0;
        return;
    }

    // Position loop: a speed reference from the error and the command's speed.
    double speedRef = (m_gains.positionGain * error +
                       m_gains.positionFeedForward * commandSpeed) * kCountsToRad;
    speedRef = std::clamp(speedRef, -kSpeedLimit, kSpeedLimit);

    // Speed loop: PI on the filtered speed, sized for the motor and its load.
    m_speedFiltered = lowPass(m_speedFiltered, m_speed, m_gains.speedFilterTime, kTick);
    const double speedError = speedRef - m_speedFiltered;
    const double inertiaSet = kRotorInertia * (1 + m_gains.inertiaRatio);
    const double kv = m_gains.speedBandwidth * inertiaSet;
    const double increment =
        m_gains.speedIntegralTime > 0 ? speedError * kTick / m_gains.speedIntegralTime : 0;
    m_speedIntegral += increment;
    double torque = kv * (speedError + m_speedIntegral) +
                    m_gains.torqueFeedForward * inertiaSet * commandAccel * kCountsToRad;
    const double upper = m_gains.forwardTorqueLimit * kRatedTorque;
    const double lower = -m_gains.reverseTorqueLimit * kRatedTorque;
    if (torque > upper || torque < lower) {
        if ((torque > 0) == (increment > 0))
            m_speedIntegral -= increment; // no wind-up against the limit
        torque = std::clamp(torque, lower, upper);
    }
    // The torque-command filter, then the notches; their overshoot is held to
    // the torque limits as well, as the drive's own limiter sits after them.
    m_torqueFiltered = std::clamp(m_notch2.process(m_notch1.process(m_torqueFilter.process(torque))),
                                  lower, upper);
    m_currentRef = m_torqueFiltered / kTorqueConstant;
    m_speedRef = speedRef;
    m_torqueCommand = m_currentRef * kTorqueConstant;

    // A stopped trial run turns the servo off once the motor stands still.
    if (m_stopRequested && (!m_move || m_move->finished(t)) && std::fabs(m_speed) < 0.1 &&
        std::fabs(error) < 2) {
        m_run = false;
        m_stopRequested = false;
    }
}

void ServoModel::plant(double dt)
{
    if (m_on) {
        // Current loop: PI on the q-axis current, limited by the bus.
        const double kp = kInductance * m_gains.currentBandwidth;
        const double e = m_currentRef - m_current;
        const double increment =
            m_gains.currentIntegralTime > 0 ? kp * e * dt / m_gains.currentIntegralTime : 0;
        m_currentIntegral += increment;
        double v = kp * e + m_currentIntegral;
        if (std::fabs(v) > kVoltageLimit) {
            if ((v > 0) == (increment > 0))
                m_currentIntegral -= increment;
            v = std::clamp(v, -kVoltageLimit, kVoltageLimit);
        }
        m_voltage = v;
        // The winding over dt, exactly: R i + L di/dt = v - back EMF.
        const double steady = (v - kBackEmf * m_speed) / kResistance;
        m_current = steady + (m_current - steady) * std::exp(-dt * kResistance / kInductance);
    } else {
        m_current = 0; // the power stage is off
    }
    const double motorTorque = kTorqueConstant * m_current;
    if (m_load.rigid()) {
        m_speed += (motorTorque - friction(m_speed)) / (kRotorInertia + m_loadInertia) * dt;
        m_angle += m_speed * dt;
        m_loadSpeed = m_speed;
        m_loadAngle = m_angle;
        return;
    }
    // Motor and load on their shaft, in steps short against the shaft's mode
    // (speeds first, then angles: the step keeps the mode's energy).
    const double h = dt / m_shaftSteps;
    for (int k = 0; k < m_shaftSteps; ++k) {
        const double shaft =
            m_stiffness * (m_angle - m_loadAngle) + m_damping * (m_speed - m_loadSpeed);
        m_speed += (motorTorque - friction(m_speed) - shaft) / kRotorInertia * h;
        m_loadSpeed += shaft / m_loadInertia * h;
        m_angle += m_speed * h;
        m_loadAngle += m_loadSpeed * h;
    }
}

double ServoModel::friction(double speed) const
{
    return m_load.coulombFriction * std::tanh(speed / kFrictionSpeed) + kViscousFriction * speed;
}

bool ServoModel::moving() const
{
    return m_run && m_move && !m_move->finished(double(m_ticks - m_moveStart) * kTick);
}

bool ServoModel::atRest() const
{
    if (m_on != (!m_tripLatched && (m_run || m_held)))
        return false; // about to turn on or off
    if (std::fabs(m_speed) > 1e-3 || std::fabs(m_current) > 1e-4 ||
        std::fabs(m_loadSpeed) > 1e-3 || std::fabs(m_angle - m_loadAngle) > 1e-5)
        return false;
    if (!m_on)
        return true;
    const double t = double(m_ticks - m_moveStart) * kTick;
    if (m_stopRequested || (m_move && !m_move->finished(t)))
        return false;
    return std::fabs(m_command - position()) < 0.5 &&
           std::fabs(m_torqueFiltered) < 1e-4 && std::fabs(m_currentRef) < 1e-4;
}

double ServoModel::signal(int signal)
{
    using namespace drivesignal;
    auto sensed = [&](double shift) {
        // xorshift64: uniform noise in [-1, 1)
        m_noise ^= m_noise << 13;
        m_noise ^= m_noise >> 7;
        m_noise ^= m_noise << 17;
        const double u = double(m_noise >> 11) / double(1ull << 53) * 2 - 1;
        const double angle = kPolePairs * m_observedAngle + shift;
        return -m_observedCurrent * std::sin(angle) + kCurrentNoise * u;
    };
    switch (signal) {
    case MotorPosition: return std::round(m_observedPosition);
    case PositionCommand: return std::round(m_command);
    case FollowingError: return std::round(m_command) - std::round(m_observedPosition);
    case SpeedCommand: return m_speedRef * kRadPerSToRpm;
    case CurrentA: return sensed(0);
    case CurrentB: return sensed(-2 * kPi / 3);
    case CurrentC: return sensed(2 * kPi / 3);
    case TorqueCommand: return 100 * m_torqueCommand / kRatedTorque;
    case ActualTorque: return 100 * kTorqueConstant * m_observedCurrent / kRatedTorque;
    case AbsolutePosition: return kAbsoluteOffset + std::round(m_observedPosition);
    case ActualSpeed: return m_observedSpeed * kRadPerSToRpm;
    default: return 0;
    }
}

} // namespace drivesim
