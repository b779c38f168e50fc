#pragma once
// The page "自动整定" of the trial run: the tuning assistant (TuneAssistant)
// on the window's drive. 开始 starts it with the 运行参数 page's move as the
// travel of every run, 取消 ends it (the motor stops, the drive gets its
// originals back). While it runs the phase text follows it and each move
// adds a row: speed gain, overshoot, settling to 2 %, peak following error,
// strongest peak of the speed error (Hz / dB over the floor) and verdict.
// The last run's spectrum goes to a plot of the page's own (spectrumView(),
// placed by the window over its plot while this page is shown). At the end
// the proposed set stands beside the drive's original values; 应用 writes
// the proposal, 恢复原值 the originals.
//
// The assistant runs on a thread of its own and posts here: the page alone
// touches its widgets. A figure the run did not give, and a proposal the run
// did not reach, show as unknown.

#include "trial/CTrialPage.h"
#include "trial/TuneAssistant.h"

#include <QPointer>
#include <functional>

class Plotix;
class QLabel;
class QPushButton;
class QTableWidget;

namespace tunepage {
constexpr int IDD_TUNE = 160;
constexpr int IDC_TUNE_START = 1060;   // "开始"
constexpr int IDC_TUNE_CANCEL = 1061;  // "取消"
constexpr int IDC_TUNE_APPLY = 1062;   // "应用"
constexpr int IDC_TUNE_RESTORE = 1063; // "恢复原值"
constexpr int IDC_TUNE_PHASE = 1064;   // what the assistant is doing, or how it ended
constexpr int IDC_TUNE_RATIOS = 1065;  // how the other gains follow the speed gain
constexpr int IDC_TUNE_RUNS = 1066;    // one row per move
constexpr int IDC_TUNE_PROPOSAL = 1067; // register, original, proposed
constexpr int IDC_TUNE_SPECTRUM = 1068; // the last run's spectrum
} // namespace tunepage

class CTunePage : public CTrialPage {
    Q_OBJECT
public:
    struct Hooks {
        std::function<bool()> mayStart;            // false while the window's move or jog may run
        std::function<tuning::TrialMove()> travel; // the move set on 运行参数
    };
    // Columns of the run table and of the proposal.
    enum RunColumn { Run, Gain, Overshoot, Settling2, PeakError, Peak, Verdict, RunColumns };
    enum ProposalColumn { Register, Original, Proposed, ProposalColumns };
    static const QString kUnknown;  // a value nobody knows (the run did not reach it): "?"
    static const QString kNoFigure; // a figure the move did not give: "—"

    CTunePage(QWidget *parent, Hooks hooks);
    ~CTunePage() override;

    // A run, or a write of 应用 / 恢复原值, is under way.
    bool busy() const { return m_bBusy; }
    // Ends a run under way (the window closes or hides): the assistant stops
    // the motor and writes the originals back. The page stays busy until
    // the assistant has ended.
    void cancel();
    // Enables the buttons as the window's and the assistant's states allow.
    void updateButtons();

    // The frame of the last run's spectrum, for the window to place (its
    // plot fills it); and the plot.
    QWidget *spectrumView() const { return m_spectrumFrame; }
    Plotix *spectrumPlot() const { return m_spectrumFrame ? m_spectrum : nullptr; }
    // The last finished run, null before one.
    const tune::TuneResult *lastResult() const { return m_bHaveResult ? &m_result : nullptr; }

    void OnStart();
    void OnCancel();
    void OnApply();
    void OnRestore();

signals:
    void busyChanged(bool busy);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildControls();
    // The options of a run: device, motor, travel and the database's ranges;
    // false (told in a box) when they cannot be had.
    bool gatherOptions(tune::TuneOptions &o);
    void OnPhase(const QString &text);
    void OnRunDone(const tune::TuneRun &row);
    void OnSpectrum(const tune::TuneSpectrum &spectrum);
    void OnFinished(const tune::TuneResult &result);
    void OnWritten(const tune::WriteOutcome &outcome);
    void showProposal(const tune::TuneResult &result);
    void setBusy(bool busy);
    // Shows text in a box (none when empty), then the page is idle again.
    void tellThenIdle(const QString &text);
    static QString summary(const tune::TuneResult &result);

    Hooks m_hooks;
    tune::TuneAssistant *m_assistant = nullptr;
    QPushButton *m_btnStart = nullptr, *m_btnCancel = nullptr, *m_btnApply = nullptr,
                *m_btnRestore = nullptr;
    QLabel *m_lblPhase = nullptr;
    QLabel *m_lblRatios = nullptr;
    QTableWidget *m_runs = nullptr;
    QTableWidget *m_proposal = nullptr;
    // Made here; the window may take the frame as its own child.
    QPointer<QWidget> m_spectrumFrame;
    Plotix *m_spectrum = nullptr; // the frame's child: gone with it
    tune::TuneResult m_result;
    bool m_bHaveResult = false;
    bool m_bBusy = false;
};
