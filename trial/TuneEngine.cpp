#include "trial/TuneEngine.h"

#include "common/DriveRegisters.h"
#include "linkport/CLinkport.h"
#include "linkport/LinkRetry.h"
#include "trial/InertiaFit.h"
#include "trial/TuneAnalysis.h"
#include "trial/TuneDrive.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace tune {

namespace {

using namespace std::chrono_literals;
namespace ta = tuneanalysis;

// A step run's ramp takes at most this long (s): the speed is lowered until
// it does, so that the settling the figures show is the loop's, not the
// ramp's.
constexpr double kStepRampSeconds = 0.02;
// The inertia run's ramps and plateau lie inside the capture with this much
// to spare (s).
constexpr double kInertiaSpare = 0.03;
// How often a first search step past the limits is halved.
constexpr int kHalvings = 3;
// Travels below this (pulses) leave no room for a speed step.
constexpr double kMinTravel = 2000;
// Speeds below this (rpm) give the fit too little over the friction.
constexpr double kInertiaMinRpm = 100;


double rampSeconds(double rpm, double msPer1000) { return std::max(1e-3, msPer1000 / 1000 * rpm / tuning::kRampTimeRpm); }

// A move of `rpm` whose plateau ends plateauEnd seconds after its start,
// held to the bound's travel, in the direction that keeps the motor inside
// the bound's stretch.
tuning::TrialMove movePlanned(const tuning::TrialMove &bound, double position, double rpm, double plateauEnd)
{
    const double reach = std::fabs(bound.travelPulses);
    const double ta = rampSeconds(rpm, bound.accelMs), td = rampSeconds(rpm, bound.decelMs);
    const double pulsesPerS = rpm / 60 * tuning::kPulsesPerRev;
    double travel = pulsesPerS * (plateauEnd - ta / 2 + td / 2);
    travel = std::min(std::round(travel), reach);
    const double sign = bound.travelPulses < 0 ? -1 : 1;
    // Onwards when the travel fits before the end, back when it fits before
    // the start, else as far as the side with more room allows.
    const double ahead = std::max(0.0, reach - position), behind = std::max(0.0, position);
    bool forward = travel <= ahead;
    if (!forward && travel > behind) {
        forward = ahead >= behind;
        travel = std::floor(forward ? ahead : behind);
    }
    travel = std::max(1.0, travel); // never 0: a travel of 0 runs until stopped
    tuning::TrialMove m;
    m.travelPulses = (forward ? 1 : -1) * sign * travel;
    m.speedRpm = (m.travelPulses < 0 ? -1 : 1) * std::round(rpm);
    m.accelMs = bound.accelMs;
    m.decelMs = bound.decelMs;
    return m;
}

double along(const tuning::TrialMove &bound, const tuning::TrialMove &m)
{
    return (bound.travelPulses < 0 ? -1 : 1) * m.travelPulses;
}

TuneRun rowOf(TuneRun::Kind kind, int index, const ta::Gains &g, const ta::RunAnalysis &a, Verdict v)
{
    TuneRun row;
    row.kind = kind;
    row.index = index;
    row.speedGainHz = g.speedHz;
    row.integralTime = g.integralTime;
    row.positionGain = g.positionGain;
    row.overshootPct = a.step.overshootPct;
    row.settling2 = a.step.settling2;
    row.peakErrorCounts = a.peakErrorCounts;
    row.peakHz = a.peakHz;
    row.peakDb = a.peakDb;
    row.verdict = v;
    return row;
}

MoveFiguresSet figuresOf(const ta::RunAnalysis &a, double ringingDb)
{
    MoveFiguresSet f;
    f.valid = a.step.valid() && !std::isnan(a.step.overshootPct);
    f.overshootPct = a.step.overshootPct;
    f.settling2 = a.step.settling2;
    f.peakErrorCounts = a.peakErrorCounts;
    f.peakHz = a.peakHz;
    f.peakDb = a.peakDb;
    f.ringing = a.peakHz > 0 && a.peakDb > ringingDb;
    return f;
}

// The spectra shown for a run: of the speed error and of the torque, mean
// removed, Hann window, in dB of amplitude.
TuneSpectrum spectrumOf(const RunCapture &c, double sampleHz)
{
    std::vector<double> error(std::min(c.speedCommand.size(), c.speed.size()));
    for (std::size_t i = 0; i < error.size(); ++i)
        error[i] = c.speedCommand[i] - c.speed[i];
    const dsp::Spectrum e = dsp::magnitudeSpectrum(error, sampleHz);
    const dsp::Spectrum t = dsp::magnitudeSpectrum(c.torque, sampleHz);
    TuneSpectrum s;
    for (std::size_t i = 0; i < e.levelDb.size(); ++i)
        s.frequencyHz.push_back(double(i) * e.binHz);
    s.channels.push_back({QCoreApplication::translate("TuneEngine", "速度误差"), e.levelDb});
    if (t.levelDb.size() == e.levelDb.size())
        s.channels.push_back({QCoreApplication::translate("TuneEngine", "转矩"), t.levelDb});
    return s;
}

// The registers written with a value, the database's range known for each.
const std::vector<std::uint16_t> &rangedRegisters()
{
    using namespace drivereg;
    static const std::vector<std::uint16_t> regs{kPositionGain, kSpeedGain, kSpeedIntegralTime,
                                                 kNotch1Frequency, kNotch1Depth, kNotch2Frequency,
                                                 kNotch2Width, kNotch2Depth, kInertiaRatio};
    return regs;
}

class Sequence {
public:
    Sequence(CLinkport *link, const TuneOptions &o, const WorkerThread::Stop &stop, TuneNews &news,
             TuneResult &r, std::map<std::uint16_t, std::int16_t> &originals,
             std::map<std::uint16_t, std::int16_t> &proposal)
        : m_o(o), m_drive(link, o.device, stop, o.secondAlarm), m_news(news), m_r(r), m_originals(originals),
          m_proposal(proposal)
    {
    }
    void run();
    void cleanUp(const TuneDrive::Stop &why);
    // The drive the originals came from, as far as the run knew it at its end.
    KeptDrive kept() const
    {
        return {m_drive.keptConnection().value_or(0), m_identity};
    }

private:
    void check() const;
    RunCapture move(const tuning::TrialMove &m);
    void writeGains(const ta::Gains &g);
    void setNotch(const NotchFound &n);
    ta::Gains originalGains() const;
    bool search(ta::Gains &lastSound);
    int value(std::uint16_t reg) const { return m_values.at(reg); }
    void set(std::uint16_t reg, int v);

    const TuneOptions &m_o;
    TuneDrive m_drive;
    TuneNews &m_news;
    TuneResult &m_r;
    std::map<std::uint16_t, std::int16_t> &m_originals;
    std::map<std::uint16_t, std::int16_t> m_identity; // the motor code the originals came with
    std::map<std::uint16_t, std::int16_t> &m_proposal;
    std::map<std::uint16_t, int> m_values; // what the drive holds now, as written
    double m_position = 0;                 // pulses from the start along the travel
    int m_index = 0;
    double m_ratio = 0;
    // The motor's response of every capture, and whether its loop rang (a
    // loop that rings hard bends the reading: those are asked last).
    struct Response {
        ta::Inertance inertance;
        bool rang = false;
    };
    std::vector<Response> m_responses;
    void keepResponse(const RunCapture &c, const ta::RunAnalysis &a);
    std::optional<ta::Resonance> resonanceBehind(double ringHz) const;
};

void Sequence::keepResponse(const RunCapture &c, const ta::RunAnalysis &a)
{
    const double sampleHz = 1e6 / kCaptureIntervalUs;
    m_responses.push_back({ta::inertance(c.speed, c.torque, sampleHz), a.peakHz > 0 && a.peakDb > m_o.ringingLimitDb});
}

// The resonance behind a ring: below it, within reach of it, not notched
// yet; read off the mean of the responses of the loops that did not ring
// (the scatter of a single record averages out), then of those that did.
std::optional<ta::Resonance> Sequence::resonanceBehind(double ringHz) const
{
    std::vector<double> notched;
    for (const NotchFound &n : m_r.notches)
        notched.push_back(n.peakHz);
    for (const bool rang : {false, true}) {
        std::vector<ta::Inertance> some;
        for (const Response &r : m_responses)
            if (r.rang == rang)
                some.push_back(r.inertance);
        for (const ta::Resonance &res : ta::resonances(ta::meanOf(some), m_ratio, 3, notched))
            if (res.hz >= 0.6 * ringHz && res.hz <= 1.1 * ringHz)
                return res;
    }
    return std::nullopt;
}

void Sequence::check() const
{
    if (m_o.travel.travelPulses == 0 || !std::isfinite(m_o.travel.travelPulses))
        throw TuneDrive::Stop{TuneResult::End::Failed,
                              QStringLiteral("the trial move runs until stopped (travel 0): set a travel on 运行参数 first")};
    if (std::fabs(m_o.travel.travelPulses) < kMinTravel)
        throw TuneDrive::Stop{TuneResult::End::Failed,
                              QStringLiteral("the trial move's travel is too short to tune on (at least %1 pulses)").arg(kMinTravel)};
    if (!(std::fabs(m_o.travel.speedRpm) >= 1))
        throw TuneDrive::Stop{TuneResult::End::Failed, QStringLiteral("the trial move has no speed")};
    if (!(m_o.motor.ratedTorque > 0) || !(m_o.motor.rotorInertia > 0))
        throw TuneDrive::Stop{TuneResult::End::Failed,
                              QStringLiteral("the motor's rated torque or rotor inertia is not known")};
    for (std::uint16_t reg : rangedRegisters())
        if (!m_o.ranges.count(reg))
            throw TuneDrive::Stop{TuneResult::End::Failed,
                                  QStringLiteral("the drive database gives no range for register %1").arg(reg)};
    if (!(m_o.margin > 0 && m_o.margin <= 1) || !(m_o.gainStep > 1) || m_o.maxRuns < 1)
        throw TuneDrive::Stop{TuneResult::End::Failed, QStringLiteral("margin, gain step or run count out of bounds")};
}

void Sequence::set(std::uint16_t reg, int v)
{
    m_drive.write(reg, v);
    m_values[reg] = v;
}

RunCapture Sequence::move(const tuning::TrialMove &m)
{
    RunCapture c = m_drive.run(m);
    m_position += along(m_o.travel, m);
    return c;
}

void Sequence::writeGains(const ta::Gains &g)
{
    set(drivereg::kSpeedGain, g.speedHz);
    set(drivereg::kSpeedIntegralTime, g.integralTime);
    set(drivereg::kPositionGain, g.positionGain);
}

void Sequence::setNotch(const NotchFound &n)
{
    using namespace drivereg;
    const auto &r = m_o.ranges;
    if (n.number == 1) {
        set(kNotch1Frequency, ta::clampTo(n.frequencyHz, kNotch1Frequency, r));
        set(kNotch1Depth, ta::clampTo(n.depth, kNotch1Depth, r));
    } else {
        set(kNotch2Frequency, ta::clampTo(n.frequencyHz, kNotch2Frequency, r));
        set(kNotch2Width, ta::clampTo(n.width, kNotch2Width, r));
        set(kNotch2Depth, ta::clampTo(n.depth, kNotch2Depth, r));
    }
    m_r.notches.push_back(n);
}

ta::Gains Sequence::originalGains() const
{
    return {value(drivereg::kSpeedGain), value(drivereg::kSpeedIntegralTime), value(drivereg::kPositionGain)};
}

// Raises the speed gain until a run is past the limits; false when no run
// was sound.
bool Sequence::search(ta::Gains &lastSound)
{
    const ta::Limits limits{m_o.overshootLimitPct, m_o.ringingLimitDb};
    const double sampleHz = 1e6 / kCaptureIntervalUs;
    const auto &speedRange = m_o.ranges.at(drivereg::kSpeedGain);
    double gain = m_o.firstGainHz > 0 ? m_o.firstGainHz : value(drivereg::kSpeedGain);
    // A first step past the limits that no notch mends (the corrected ratio
    // made the drive's own gain too stiff for the load): halve it, a few
    // times at most, before giving up.
    int halvings = 0;
    std::optional<ta::RunAnalysis> previous;
    bool sound = false;
    for (int runs = 0; runs < m_o.maxRuns; ++runs) {
        const ta::Gains g = ta::gainsFor(gain, m_o.ratios, m_o.ranges);
        m_news.phase(
            QCoreApplication::translate("TuneEngine", "共振搜索: 速度比例增益 %1 Hz").arg(g.speedHz));
        writeGains(g);
        const tuning::TrialMove m = stepMove(m_o.travel, m_position);
        const RunCapture c = move(m);
        const ta::RunAnalysis a = ta::analyseRun(c.speedCommand, c.speed, c.torque, c.followingError,
                                                 1 / sampleHz, tuning::planMove(m));
        m_news.spectrum(spectrumOf(c, sampleHz));
        const bool notchLeft = m_r.notches.size() < 2;
        Verdict v = ta::judge(a, previous ? &*previous : nullptr, limits, notchLeft);
        keepResponse(c, a);
        if (v == Verdict::Resonance) {
            std::optional<NotchFound> next;
            if (const std::optional<ta::Resonance> found = resonanceBehind(a.peakHz))
                next = ta::notchFor(*found, int(m_r.notches.size()) + 1);
            else if (m_r.notches.size() == 1 && a.peakHz >= 0.8 * m_r.notches[0].peakHz &&
                     a.peakHz <= 1.3 * m_r.notches[0].peakHz)
                // The notched mode still rings at the notch's edge (notch 1
                // has the drive's fixed width): notch 2 widens the cut.
                next = ta::widerNotch(m_r.notches[0]);
            if (!next) {
                v = Verdict::Ringing; // a ring no resonance of the load explains
            } else {
                const NotchFound n = *next;
                m_r.runs.push_back(rowOf(TuneRun::Kind::Search, ++m_index, g, a, v));
                m_news.runDone(m_r.runs.back());
                m_news.phase(QCoreApplication::translate("TuneEngine", "陷波器%1: %2 Hz")
                                 .arg(n.number)
                                 .arg(n.frequencyHz));
                setNotch(n);
                previous.reset(); // the loop changed: the next run is the new reference
                continue;
            }
        }
        m_r.runs.push_back(rowOf(TuneRun::Kind::Search, ++m_index, g, a, v));
        m_news.runDone(m_r.runs.back());
        if (v != Verdict::Sound && !sound && halvings < kHalvings && g.speedHz > 1) {
            ++halvings;
            gain = std::max(1.0, gain / 2);
            previous.reset();
            continue;
        }
        if (v != Verdict::Sound)
            break;
        sound = true;
        lastSound = g;
        previous = a;
        const double next = std::max(gain * m_o.gainStep, gain + 1);
        if (g.speedHz >= speedRange.max)
            break;
        gain = std::min(next, double(speedRange.max));
    }
    return sound;
}

void Sequence::run()
{
    using namespace drivereg;
    check();
    m_news.phase(QCoreApplication::translate("TuneEngine", "保存原值"));
    m_drive.checkAlarm();
    m_drive.keepConnection();
    m_identity = m_drive.readIdentity();
    m_originals = m_drive.readOriginals();
    for (const auto &[reg, v] : m_originals)
        m_values[reg] = v;
    for (const NamedRegister &n : proposedRegisters())
        m_r.registers.push_back({n.address, QString::fromUtf8(n.name), m_originals.at(n.address),
                                 m_originals.at(n.address)});
    const double sampleHz = 1e6 / kCaptureIntervalUs;
    const ta::Limits limits{m_o.overshootLimitPct, m_o.ringingLimitDb};

    // The drive as it was: the figures the result is measured against.
    m_news.phase(QCoreApplication::translate("TuneEngine", "原增益试运行"));
    {
        const tuning::TrialMove m = stepMove(m_o.travel, m_position);
        const RunCapture c = move(m);
        const ta::RunAnalysis a = ta::analyseRun(c.speedCommand, c.speed, c.torque, c.followingError,
                                                 1 / sampleHz, tuning::planMove(m));
        m_r.reference = figuresOf(a, limits.ringingDb);
        keepResponse(c, a);
        m_r.runs.push_back(rowOf(TuneRun::Kind::Reference, ++m_index, originalGains(), a,
                                 ta::judge(a, nullptr, limits, false)));
        m_news.runDone(m_r.runs.back());
        m_news.spectrum(spectrumOf(c, sampleHz));
    }

    // Inertia: the fit over the ramps of a move that holds both.
    m_news.phase(QCoreApplication::translate("TuneEngine", "惯量辨识"));
    {
        const tuning::TrialMove m = inertiaMove(m_o.travel, m_position);
        const RunCapture c = move(m);
        const tuning::InertiaFitResult fit = tuning::fitInertia(c.speed, c.torque, 1 / sampleHz, m_o.motor);
        const ta::RunAnalysis a = ta::analyseRun(c.speedCommand, c.speed, c.torque, c.followingError,
                                                 1 / sampleHz, tuning::planMove(m));
        m_r.runs.push_back(rowOf(TuneRun::Kind::Inertia, ++m_index, originalGains(), a,
                                 fit.ok ? Verdict::Sound : Verdict::NoFigures));
        m_news.runDone(m_r.runs.back());
        if (!fit.ok)
            throw TuneDrive::Stop{TuneResult::End::Failed, QStringLiteral("inertia fit: ") + fit.error};
        m_r.inertiaFound = true;
        m_r.inertia = fit.figures;
        m_ratio = std::max(0.0, fit.figures.loadRatio);
        set(kInertiaRatio, ta::clampTo(100 * m_ratio, kInertiaRatio, m_o.ranges));
        m_news.phase(QCoreApplication::translate("TuneEngine", "负载惯量比 %1 %").arg(value(kInertiaRatio)));
        keepResponse(c, a);
    }

    ta::Gains lastSound;
    const bool sound = search(lastSound);
    // Back off to the margin of the last sound step (of the first step when
    // none was: the loop needs less than the search began with).
    const double base = sound ? lastSound.speedHz : (m_r.runs.empty() ? value(kSpeedGain) : m_r.runs.back().speedGainHz);
    const ta::Gains chosen = ta::gainsFor(m_o.margin * base, m_o.ratios, m_o.ranges);
    writeGains(chosen);
    m_news.phase(QCoreApplication::translate("TuneEngine", "验证: 速度比例增益 %1 Hz").arg(chosen.speedHz));
    {
        const tuning::TrialMove m = stepMove(m_o.travel, m_position);
        const RunCapture c = move(m);
        const ta::RunAnalysis a = ta::analyseRun(c.speedCommand, c.speed, c.torque, c.followingError,
                                                 1 / sampleHz, tuning::planMove(m));
        m_r.verified = figuresOf(a, limits.ringingDb);
        m_r.runs.push_back(rowOf(TuneRun::Kind::Verify, ++m_index, chosen, a, ta::judge(a, nullptr, limits, false)));
        m_news.runDone(m_r.runs.back());
        m_news.spectrum(spectrumOf(c, sampleHz));
    }
    for (ProposedRegister &p : m_r.registers) {
        p.proposed = value(p.address);
        m_proposal[p.address] = std::int16_t(p.proposed);
    }
    m_news.phase(QCoreApplication::translate("TuneEngine", "恢复原值"));
    m_drive.checkConnection();
    m_r.notRestored = m_drive.restore(m_originals);
    m_r.restored = m_r.notRestored.empty();
    m_r.motorStopped = !m_drive.mayRun();
    m_r.end = TuneResult::End::Done;
    m_r.partial = false;
    m_r.text = sound ? QStringLiteral("done") : QStringLiteral("done; no step of the search was sound");
}

void Sequence::cleanUp(const TuneDrive::Stop &why)
{
    m_r.end = why.end;
    m_r.partial = true;
    m_r.text = why.text;
    m_r.alarmCode = why.alarm;
    m_proposal.clear();
    if (why.end == TuneResult::End::LinkLost) {
        m_news.phase(QCoreApplication::translate("TuneEngine", "等待通讯恢复"));
        if (!m_drive.awaitLink(std::chrono::milliseconds(m_o.reconnectWaitMs))) {
            m_r.text += QStringLiteral("; the link did not come back: the drive keeps what was written");
            for (const auto &[reg, v] : m_originals)
                m_r.notRestored.push_back(reg);
            m_r.restored = m_originals.empty();
            m_r.motorStopped = !m_drive.mayRun();
            return;
        }
    }
    if (!m_originals.empty() && m_drive.connectionChanged()) {
        // The port was reopened: whoever answers now is checked before it is
        // told anything, the stop word included. The run word went to the
        // drive the originals came from; a drive that does not hold them
        // never got a move from this run, and whatever its motor does was
        // started by someone else, for them to end. The first drive's motor
        // stopped on its own when its master went silent (its watchdog
        // trips, AL-14) or with the power the adapter took with it.
        m_news.phase(QCoreApplication::translate("TuneEngine", "核对驱动器"));
        if (const std::optional<QString> differs = m_drive.otherDrive(m_originals, m_identity)) {
            m_r.otherDrive = true;
            m_r.text += QStringLiteral("; another drive, or a drive whose values changed, answers behind the "
                                       "reopened port (%1): the originals were not written and it was sent "
                                       "nothing, the stop word neither")
                            .arg(*differs);
            m_r.notRestored.clear();
            for (const auto &[reg, v] : m_originals)
                m_r.notRestored.push_back(reg);
            m_r.restored = false;
            m_r.motorStopped = !m_drive.mayRun();
            return;
        }
        m_drive.keepConnection();
    }
    // A run word may be out: the motor is stopped before anything else.
    const bool stopped = !m_drive.mayRun() || m_drive.stopMotor();
    m_r.motorStopped = stopped;
    if (!stopped)
        m_r.text += QStringLiteral("; the motor could not be stopped and may still turn");
    if (!m_originals.empty()) {
        m_news.phase(QCoreApplication::translate("TuneEngine", "恢复原值"));
        m_r.notRestored = m_drive.restore(m_originals);
    }
    m_r.restored = m_r.notRestored.empty();
    if (!m_r.restored)
        m_r.text += QStringLiteral("; %1 register(s) do not read their original").arg(m_r.notRestored.size());
}

} // namespace

tuning::TrialMove inertiaMove(const tuning::TrialMove &bound, double position)
{
    double rpm = std::fabs(bound.speedRpm);
    // Both ramps and a plateau inside the capture: lower the speed until
    // the ramps take at most two thirds of it.
    const double rampsPer1000 = (bound.accelMs + bound.decelMs) / 1000 / tuning::kRampTimeRpm;
    const double usable = kCaptureSeconds - 2 * kInertiaSpare;
    if (rampsPer1000 > 0)
        rpm = std::min(rpm, std::max(kInertiaMinRpm, usable * 2 / 3 / rampsPer1000));
    const double ta = rampSeconds(rpm, bound.accelMs), td = rampSeconds(rpm, bound.decelMs);
    const double plateau = std::max(0.0, usable - ta - td);
    return movePlanned(bound, position, rpm, kInertiaSpare + ta + plateau);
}

tuning::TrialMove stepMove(const tuning::TrialMove &bound, double position)
{
    double rpm = std::fabs(bound.speedRpm);
    if (bound.accelMs > 0)
        rpm = std::min(rpm, kStepRampSeconds * 1000 / bound.accelMs * tuning::kRampTimeRpm);
    // The plateau lasts past the end of the capture.
    return movePlanned(bound, position, rpm, kCaptureSeconds + 0.01);
}

TuneResult runTune(CLinkport *link, const TuneOptions &options, const WorkerThread::Stop &stop,
                   TuneNews &news, std::map<std::uint16_t, std::int16_t> &originals,
                   std::map<std::uint16_t, std::int16_t> &proposal, KeptDrive &kept)
{
    TuneResult r;
    originals.clear();
    proposal.clear();
    Sequence s(link, options, stop, news, r, originals, proposal);
    try {
        s.run();
    } catch (const TuneDrive::Stop &why) {
        s.cleanUp(why);
    }
    kept = s.kept();
    return r;
}

WriteOutcome writeValues(CLinkport *link, std::uint8_t device, const std::map<std::uint16_t, std::int16_t> &values,
                         const WorkerThread::Stop &stop, KeptDrive &kept,
                         const std::map<std::uint16_t, std::int16_t> &originals,
                         const std::map<std::uint16_t, std::int16_t> &proposal)
{
    WriteOutcome out;
    TuneDrive drive(link, device, stop);
    if (!kept.identity.empty() && link->LinkGeneration() != kept.generation) {
        for (const auto &[reg, v] : proposal)
            drive.allow(reg, v);
        if (const std::optional<QString> differs = drive.otherDrive(originals, kept.identity)) {
            for (const auto &[reg, v] : values)
                out.failed.push_back(reg);
            out.text = QStringLiteral("another drive, or a drive whose values changed, answers since the port "
                                      "was reopened (%1): nothing was written")
                           .arg(*differs);
            return out;
        }
    }
    // A reopen after this one is checked again.
    kept.generation = link->LinkGeneration();
    out.failed = drive.restore(values);
    for (const auto &[reg, v] : values)
        if (std::find(out.failed.begin(), out.failed.end(), reg) == out.failed.end())
            out.written.push_back(reg);
    out.ok = out.failed.empty();
    out.text = out.ok ? QStringLiteral("%1 register(s) written").arg(out.written.size())
                      : QStringLiteral("%1 of %2 register(s) not written").arg(out.failed.size()).arg(values.size());
    return out;
}

} // namespace tune
