// The trial run window's wave files: its interval and time column are in
// microseconds, and after a load it shows the channels that carry a signal.
#include "trial/CRunTestDlg.h"

#include "ui/DialogSeam.h"
#include "wave/ScreenPoints.h"
#include "plot/Plotix.h"
#include "trial/CStepPanel.h"
#include "wave/ChannelSignals.h"
#include "wave/PlotFile.h"
#include "wave/WaveFile.h"
#include "wave/WavePath.h"

#include <QDateTime>


void CRunTestDlg::OnSave()
{
    const QString path = wavepath::choose(this, FileDialogRequest::Save, tr("另存"));
    if (!path.isEmpty() && WriteWaveFile(path))
        AxMessageBox(this, tr("保存波形完成!"), tr("保存波形"));
}

void CRunTestDlg::OnExportRange()
{
    const QString path = wavepath::choose(this, FileDialogRequest::Save, tr("导出显示范围"));
    if (!path.isEmpty() && WriteWaveFile(path, true))
        AxMessageBox(this, tr("保存波形完成!"), tr("保存波形"));
}

bool CRunTestDlg::WriteWaveFile(const QString &path, bool shownOnly)
{
    wavefile::Content c;
    c.savedAt = QDateTime::currentDateTime();
    c.interval = m_nInterval; // microseconds, under the file's "Interval(ms)" key
    c.screenPoints = g_nScreenPoints;
    for (int ch = 0; ch < 4; ++ch)
        c.names[ch] = m_strChannel[ch];
    return plotfile::save(this, *m_plot, path, std::move(c), shownOnly);
}

void CRunTestDlg::OnLoad()
{
    const QString path = wavepath::choose(this, FileDialogRequest::Open, tr("读取波形"));
    if (!path.isEmpty())
        ReadWaveFile(path);
}

void CRunTestDlg::ReadWaveFile(const QString &path)
{
    // The window keeps its interval in 16 bits, and a line before time 0
    // has no point of the capture's: it neither shows nor widens a scale.
    wavefile::PlotRules rules;
    rules.interval16Bits = true;
    rules.dropBeforeZero = true;
    const std::optional<wavefile::Content> c = plotfile::load(this, *m_plot, path, rules, QStringLiteral("Time:us"));
    if (!c)
        return;
    // The file holds no trial move: the figures of the last run go with its curves.
    m_stepPanel->ClearFigures();
    m_nInterval = static_cast<std::int16_t>(c->interval);
    g_nScreenPoints = static_cast<std::uint16_t>(c->screenPoints);
    for (int ch = 0; ch < 4; ++ch) {
        m_strChannel[ch] = c->names[ch];
        m_nType[ch] = channelsignals::typeCode(c->names[ch]);
    }
    m_plot->FitReference();
    m_plot->SetDisplayCHN1(m_nType[0] != 0);
    m_plot->SetDisplayCHN2(m_nType[1] != 0);
    m_plot->SetDisplayCHN3(m_nType[2] != 0);
    m_plot->SetDisplayCHN4(m_nType[3] != 0);
    m_plot->RefreshDisplay();
}
