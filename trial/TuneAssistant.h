#pragma once
// The tuning assistant: trial moves on the drive that find the load's inertia
// ratio (P2-18), its mechanical resonances (set as notch 1 and notch 2) and
// the highest sound speed gain, with the speed integral time and the
// position gain following it at fixed ratios. The trial window's tuning page
// and `axtune-cli tune` run it alike; plain code (Qt Core only).
//
// How a run goes:
// 1. Every register it may touch is read and kept (the originals) before the
//    first move; a register that cannot be read ends the run before any move.
// 2. Inertia: one trial move with speed and torque captured; the fit of
//    torque = J alpha + B omega + Tc sign(omega) gives the ratio, written to
//    P2-18.
// 3. Search: the speed gain rises in steps, one move per step. Each run's
//    capture gives the step figures and the spectra of the speed error
//    (speed command - speed) and of the torque. A narrow peak that grows
//    with the gain is a resonance: it gets notch 1 (then notch 2), and the
//    same step runs again. The search stops at the first step past the
//    limits (overshoot, ringing over the floor), at ringing no notch is left
//    for, or at the top of the speed gain's range.
// 4. The gains are set to the margin of the last sound step, one
//    verification move runs, and its figures stand beside those of a move
//    with the original gains.
// 5. The drive is given back its originals; apply() then writes the proposed
//    set, restoreOriginals() writes the originals again.
//
// Every end stops the motor. On a cancel, a failure, an alarm, or a lost link
// (once the port is back) the originals are written back; what could not be
// is listed, and the result says the run was partial. A port that was
// reopened may reach another drive: before anything is written there, the
// kept registers and the motor code are read back, and a drive that does
// not hold them is left untouched (TuneResult::otherDrive). A command word (run,
// stop, arm) is never repeated by a retry.
//
// Threads: the assistant lives in the caller's thread; the run goes on a
// worker thread of its own (common/WorkerThread.h) and every signal is
// emitted in the caller's thread, posted there by the worker. The caller's
// thread needs an event loop. The link is shared with the caller (CLinkport
// orders the callers) and must outlive the assistant.

#include "common/TrialMove.h"
#include "trial/InertiaFit.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CLinkport;

namespace tune {

// A parameter's range as the drive database gives it (its Scope "min~max").
struct RegisterRange {
    int min = 0;
    int max = 0;
};

// The speed integral time and the position gain follow the speed gain:
//   速度积分时间常数 (0.1 ms) = integralProduct / 速度比例增益 (Hz)
//   位置比例增益 (1/s)        = positionShare x 速度比例增益 (Hz)
// so a faster speed loop gets a shorter integral time and a stiffer
// position loop in the same proportion.
struct GainRatios {
    double integralProduct = 12000; // (0.1 ms) x Hz
    double positionShare = 1.0;     // (1/s) per Hz
};

struct TuneOptions {
    std::uint8_t device = 1;
    // What the drive database says of the motor (MotorData of P0-01).
    tuning::MotorConstants motor;
    // The move set on 运行参数: every run moves at most its revolutions, at
    // its speed and ramps.
    tuning::TrialMove travel;
    // The database's ranges of the registers the assistant writes, by
    // address (gains, notches, torque filter, inertia ratio). A register
    // without a range is never written: the run fails before the first move.
    std::map<std::uint16_t, RegisterRange> ranges;

    // Limits of a sound run.
    double overshootLimitPct = 10; // of the speed step
    double ringingLimitDb = 12;    // strongest peak of the speed error over its floor
    // The gains chosen: this share of the last sound step.
    double margin = 0.7;
    GainRatios ratios;
    // The search: from firstGainHz (0: the drive's own speed gain) up by
    // gainStep each run, at most maxRuns runs (notch re-runs included).
    int firstGainHz = 0;
    double gainStep = 1.3;
    int maxRuns = 14;
    // How long a lost link is waited for before the originals are written
    // back (a cancel ends the wait).
    int reconnectWaitMs = 20000;
    // The model reports a second alarm code (register 202) beside the first
    // (160): drivereg::hasSecondAlarm of the model. Both are watched then.
    bool secondAlarm = false;
};

// What a run's verdict is.
enum class Verdict {
    Sound,     // within the limits
    Overshoot, // overshoot over its limit
    Ringing,   // a peak over the ringing limit that no notch is left for
    Resonance, // a narrow peak that grew with the gain: notched, the step runs again
    NoFigures, // the capture gave no step (too short, blocks missing)
};
QString verdictText(Verdict v);

// One move of the assistant, a row of its table.
struct TuneRun {
    enum class Kind { Inertia, Search, Verify, Reference };
    Kind kind = Kind::Search;
    int index = 0;               // from 1, in the order of the moves
    int speedGainHz = 0;         // 速度比例增益 of the run
    int integralTime = 0;        // 速度积分时间常数, 0.1 ms
    int positionGain = 0;        // 位置比例增益, 1/s
    double overshootPct = 0;     // NaN: no figure
    double settling2 = 0;        // s, NaN: no figure
    double peakErrorCounts = 0;  // largest following error, NaN: no figure
    double peakHz = 0;           // strongest peak of the speed error, 0: none
    double peakDb = 0;           // its level over the floor
    Verdict verdict = Verdict::Sound;
};

// The spectra of a run (the last one shown): levels in dB at frequency[i].
struct TuneSpectrum {
    struct Channel {
        QString name; // "速度误差", "转矩"
        std::vector<double> levelDb;
    };
    std::vector<double> frequencyHz;
    std::vector<Channel> channels;
};

// A notch the search set.
struct NotchFound {
    int number = 1;      // 1 or 2
    int frequencyHz = 0; // as written (P2-12 or P2-15)
    int width = 2;       // 0..20 (notch 1 keeps the drive's fixed width)
    int depth = 0;       // 0..100, % of the centre passed
    double peakHz = 0;   // the resonance as measured
    double peakDb = 0;   // how far it stood over the floor
};

// A register the assistant proposes a value for, beside the drive's own.
struct ProposedRegister {
    std::uint16_t address = 0;
    QString name; // 速度比例增益, ...
    int original = 0;
    int proposed = 0;
};

struct MoveFiguresSet {
    bool valid = false;
    double overshootPct = 0;
    double settling2 = 0;       // s
    double peakErrorCounts = 0;
    double peakHz = 0;          // strongest peak of the speed error, 0: none
    double peakDb = 0;
    bool ringing = false;       // a peak over the ringing limit
};

struct TuneResult {
    enum class End {
        Done,      // every step ran
        Cancelled, // cancel()
        Failed,    // the drive refused, a capture did not come back, ...
        LinkLost,  // the port went away
        Alarm,     // the drive raised an alarm (AL-15: following error)
    };
    End end = End::Failed;
    bool partial = true;  // anything but Done
    QString text;         // what happened, for the user
    int alarmCode = 0;    // End::Alarm

    bool inertiaFound = false;
    tuning::InertiaFigures inertia;
    std::vector<NotchFound> notches;
    std::vector<ProposedRegister> registers; // every register it may touch
    MoveFiguresSet verified;  // the chosen gains
    MoveFiguresSet reference; // the original gains
    std::vector<TuneRun> runs;

    // The drive holds its originals again (or never lost them); otherwise
    // notRestored lists the registers that could not be written back.
    bool restored = false;
    std::vector<std::uint16_t> notRestored;
    bool motorStopped = false; // the stop word was taken (or no move was made)
    // After a reopened port, the drive answering was not the one the
    // originals came from (or its values changed): nothing was written to
    // it, and every register is in notRestored.
    bool otherDrive = false;
};

// The end of an apply() or restoreOriginals().
struct WriteOutcome {
    bool ok = false;
    QString text;
    std::vector<std::uint16_t> written;
    std::vector<std::uint16_t> failed;
};

class TuneAssistant : public QObject {
    Q_OBJECT
public:
    TuneAssistant(CLinkport *link, QObject *parent = nullptr);
    // Cancels a run under way and waits for its end (motor stopped,
    // originals back as far as the link allows).
    ~TuneAssistant() override;

    // False (and nothing started) while a run or a write is under way, or
    // without a link.
    bool start(const TuneOptions &options);
    // Ends the run at its next check: the motor stops, the originals are
    // written back, finished() reports End::Cancelled.
    void cancel();
    bool running() const;

    // After a finished run with a proposal: writes the proposed values
    // (written() reports). False while busy or without a proposal.
    bool apply();
    // Writes the originals of the last run back (written() reports).
    bool restoreOriginals();

    const TuneResult &result() const; // the last finished run's

signals:
    void phase(const QString &text);
    void runDone(const tune::TuneRun &row);
    void spectrum(const tune::TuneSpectrum &spectrum);
    void finished(const tune::TuneResult &result);
    void written(const tune::WriteOutcome &outcome);

private:
    struct Engine;
    std::shared_ptr<Engine> m_engine;
};

} // namespace tune

Q_DECLARE_METATYPE(tune::TuneRun)
Q_DECLARE_METATYPE(tune::TuneSpectrum)
Q_DECLARE_METATYPE(tune::TuneResult)
Q_DECLARE_METATYPE(tune::WriteOutcome)
