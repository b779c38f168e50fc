#pragma once
// The wave monitor "波形显示": four channels, each showing a drive signal of
// the monitor block, polled every 100..1000 ms on the user-interface thread
// and drawn as live curves that scroll across the plot; the curves are saved
// to and loaded from wave files.

#include "ui/CChildDialog.h"
#include "common/ColorRef.h"
#include "plot/Plotix.h"
#include "wave/MonitorBlock.h"

#include <QBasicTimer>
#include <QString>
#include <cstdint>

class CChannelSelector;
class QComboBox;
class QPushButton;

class CWaveDlg : public CChildDialog {
    Q_OBJECT
public:
    explicit CWaveDlg(QWidget *view);
    ~CWaveDlg() override;

    void OnStartStop();
    void OnSave();
    void OnLoad();
    // Writes the plot's curves to path; true when the file was written.
    // shownOnly: only the records of the plot's shown (zoomed) time range.
    bool WriteWaveFile(const QString &path, bool shownOnly = false);
    // The plot's "导出显示范围..." entry: the shown range as a wave file.
    void OnExportRange();
    // Reads path into the plot; a file that does not pass the checks leaves
    // the plot as it was and says why.
    void ReadWaveFile(const QString &path);

    Plotix &plot() { return m_plot; }
    bool isPolling() const { return m_timer.isActive(); }
    // Shown when the window comes back after it was hidden while polling.
    static QString stoppedWhileHiddenText();
    // The last poll's decode.
    const monitorblock::Slots &monitor() const { return m_fMonitor; }

protected:
    bool event(QEvent *e) override;
    void timerEvent(QTimerEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void onCloseBox() override;
    void grown() override;

private:
    void createControls();
    void OnInitDialog();
    void GatherSettings();
    void OnTimer();
    void OnChannelColor(std::uintptr_t channel, std::intptr_t color);
    // The user ticked or unticked CH ch's box: its curve shows or not.
    void showChannel(int ch);
    // The plot shows the curves of these signals (0: none), set at start and
    // by a load.
    void feedCurves(const monitorblock::Registers &regs);

    COLORREF m_crChannel[4] = {};
    CChannelSelector *m_channels = nullptr; // CH1..CH4: shown or not, and their signals
    QComboBox *m_cbInterval = nullptr;
    QPushButton *m_btnStartStop = nullptr;
    int m_nInterval = 0;
    int m_bShow[4] = {};
    std::int16_t m_nSel[4] = {};
    QString m_strChannel[4];
    std::uint16_t m_nType[4] = {}; // the plot's channel types
    monitorblock::Slots m_fMonitor{};
    QBasicTimer m_timer;
    bool m_bPlaced = false;
    Plotix m_plot;
};
