#pragma once
// The trial run window "运行测试": the engineer picks up to four signals and a
// sample interval, edits the loop gains and the trial move on two tab pages,
// starts a trial move together with the drive's high-rate capture, watches
// its progress and sees the captured curves; the curves are saved to and
// loaded from wave files. Under the plot a table gives the step-response
// figures of the captured speed, position and following-error signals.
//
// Under 起动 two jog buttons turn the motor while held (CJogControl); a jog
// and a trial move never run together.
//
// A third page, 自动整定 (CTunePage), runs the tuning assistant with the
// 运行参数 move; while it is shown its spectrum takes the plot's place. A
// tuning run, a trial move and a jog exclude each other: each waits while
// another may turn the motor, and closing or hiding the window cancels a
// tuning run (the assistant stops the motor and writes the originals back).
//
// The window that starts a move ends it: the stop button, the close box and
// the end of the program (the view runs every window's close steps) write
// the stop word. When it cannot be written while a move may run (the port
// gone, the drive not answering), the window says that the motor could not
// be stopped from here, and keeps its button at "停止" to try again. A port
// that goes away while a move may run is told once, also when no capture
// is under way to notice it.
//
// The capture is read back by a worker (CCaptureWorker). The worker never
// touches this window nor waits for it: it posts its progress and its end
// here. The window then shows what was read back (gaps where blocks are
// missing) and tells in one box why a capture is not whole: blocks not
// read, the connection ended or reopened, the drive not filling its memory
// in time. Before the window goes away every worker it started is stopped
// and has ended.

#include "ui/CChildDialog.h"
#include "common/ColorRef.h"
#include "common/PostedMessage.h"
#include "common/TrialMove.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

class CaptureListener;
class CCaptureWorker;
class CChannelSelector;
class CGainPage;
class CJogControl;
class CLinkport;
class CRunParamPage;
class CStepPanel;
class CTunePage;
class Plotix;
struct SelectorRefusal;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;

class CRunTestDlg : public CChildDialog {
    Q_OBJECT
public:
    explicit CRunTestDlg(QWidget *view);
    ~CRunTestDlg() override;

    void stopWorkers() override;
    bool canRelease() const override;

    // How long the drive may take to fill its capture memory (120 s).
    void setCaptureWaitLimit(std::chrono::milliseconds limit) { m_waitLimit = limit; }
    const CJogControl *jog() const { return m_jog; }
    CTunePage *tunePage() const { return m_tunePage; }
    // The worker of the latest start, null before the first.
    const CCaptureWorker *captureWorker() const { return m_worker.get(); }

    void OnStartStop();
    void GatherSettings();
    // Plots the latest worker's capture as far as it was read back, the
    // missing samples as gaps, and its step figures.
    void OnCaptureDone();
    void OnCaptureProgress(std::uintptr_t wParam, std::intptr_t lParam);
    void OnCh(int channel); // 0..3: CH1..CH4
    void OnChannelColor(std::uintptr_t wParam, std::intptr_t lParam);
    void OnSave();
    void OnLoad();

protected:
    bool event(QEvent *e) override;
    void onCloseBox() override;
    void grown() override;
    bool mayHide() override;
    // 停止: the worker and the move end; false (and 停止 stays) when the
    // stop word could not land.
    bool endRun();
    void showEvent(QShowEvent *e) override;

private:
    class Listener;

    void OnInitDialog();
    void buildControls();
    void setUpPlot();
    // The tab's page chosen: the tuning page shows its spectrum where the
    // plot is.
    void OnSelchangeTab(int index);
    // 起动, the jog and the tuning page's 开始 as the others allow.
    void updateMotionButtons();
    // The worker's run ended: plots what was read back, sets the final
    // state and tells the user once why the capture is not whole.
    void OnCaptureEnded();
    static QString linkLostText();
    // The drive did not take a write of the capture's set-up: the box says which.
    void showSetUpRefused(const SelectorRefusal &refused);
    void showStepFigures();
    CLinkport *link() const;
    // Writes the run word (53 <- 2) and notes whether the motor may now run.
    void startMove(CLinkport *l, std::uint8_t device);
    // Writes the stop word (53 <- 0); false when it did not land while a move
    // may run, and then the user is told that the motor could not be stopped
    // (in a box, or in *untold for a box of the caller's).
    bool stopMove(QString *untold = nullptr);
    // While a move may run: tells once that the port went away.
    void OnLinkCheck();
    // Stops the previous run's worker and waits for it (bounded); one that
    // does not end in time is kept until it has.
    void retireWorker();
    // shownOnly: only the records of the plot's shown (zoomed) time range.
    bool WriteWaveFile(const QString &path, bool shownOnly = false);
    // The plot's "导出显示范围..." entry: the shown range as a wave file.
    void OnExportRange();
    void ReadWaveFile(const QString &path);

    QTabWidget *m_tab = nullptr;
    CGainPage *m_gainPage = nullptr;
    CRunParamPage *m_runPage = nullptr;
    CTunePage *m_tunePage = nullptr;
    std::array<COLORREF, 4> m_crChannel{};
    CChannelSelector *m_channels = nullptr; // CH1..CH4: shown or not, and their signals
    QComboBox *m_cbInterval = nullptr;
    QPushButton *m_btnStart = nullptr;
    QLabel *m_lblProgress = nullptr;
    QProgressBar *m_progress = nullptr;
    Plotix *m_plot = nullptr;
    CStepPanel *m_stepPanel = nullptr;
    CJogControl *m_jog = nullptr;

    std::int16_t m_nInterval = 0; // microseconds
    std::array<int, 4> m_bShow{};
    std::array<QString, 4> m_strChannel;
    std::array<std::uint16_t, 4> m_nType{};
    std::uint16_t m_nChannels = 0;
    // What the latest start wrote, for the figures of its capture.
    tuning::TrialMove m_runMove;
    std::int16_t m_runInterval = 0; // microseconds
    std::array<QString, 4> m_runNames;

    std::chrono::milliseconds m_waitLimit{120000};
    std::unique_ptr<CaptureListener> m_listener; // a Listener: posts what the worker tells
    std::unique_ptr<CCaptureWorker> m_worker;           // owns the capture buffers
    std::vector<std::unique_ptr<CCaptureWorker>> m_retired; // stopped, not yet ended
    bool m_bBoxOpen = false; // a box about the capture is showing
    // A run word may have reached the drive and no stop word has landed since.
    bool m_bMoveMayRun = false;
    QTimer *m_linkCheck = nullptr; // runs while a move may run
    bool m_bLossTold = false;      // the user knows the port has gone away
    bool m_bPlaced = false;
};
