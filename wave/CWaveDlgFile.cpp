// The wave monitor's wave files: "另存" and " 读取".

#include "wave/CWaveDlg.h"

#include "ui/DialogSeam.h"
#include "wave/ChannelSignals.h"
#include "wave/ScreenPoints.h"
#include "wave/PlotFile.h"
#include "wave/WaveFile.h"
#include "wave/WavePath.h"

#include <QDateTime>

void CWaveDlg::OnSave()
{
    const QString path = wavepath::choose(this, FileDialogRequest::Save, tr("另存"));
    if (!path.isEmpty() && WriteWaveFile(path))
        AxMessageBox(this, tr("保存波形完成!"), tr("保存波形"));
}

void CWaveDlg::OnExportRange()
{
    const QString path = wavepath::choose(this, FileDialogRequest::Save, tr("导出显示范围"));
    if (!path.isEmpty() && WriteWaveFile(path, true))
        AxMessageBox(this, tr("保存波形完成!"), tr("保存波形"));
}

bool CWaveDlg::WriteWaveFile(const QString &path, bool shownOnly)
{
    wavefile::Content c;
    c.savedAt = QDateTime::currentDateTime();
    c.interval = m_nInterval;
    c.screenPoints = g_nScreenPoints;
    for (int ch = 0; ch < 4; ++ch) {
        c.names[size_t(ch)] = m_strChannel[ch];
        // A list with no selected entry leaves its values empty.
        c.written[size_t(ch)] = m_nSel[ch] >= 0;
    }
    return plotfile::save(this, m_plot, path, std::move(c), shownOnly);
}

void CWaveDlg::OnLoad()
{
    const QString path = wavepath::choose(this, FileDialogRequest::Open, tr("读取波形"));
    if (!path.isEmpty())
        ReadWaveFile(path);
}

void CWaveDlg::ReadWaveFile(const QString &path)
{
    // The wave monitor's times are milliseconds, whoever saved the file;
    // every line of the file counts.
    const std::optional<wavefile::Content> c =
        plotfile::load(this, m_plot, path, wavefile::PlotRules{}, tr("时间(ms)"));
    if (!c)
        return;
    m_nInterval = c->interval;
    g_nScreenPoints = static_cast<std::uint16_t>(c->screenPoints);
    for (int ch = 0; ch < 4; ++ch) {
        m_strChannel[ch] = c->names[size_t(ch)];
        const std::uint16_t code = channelsignals::typeCode(m_strChannel[ch]);
        // A poll still running goes on feeding the loaded channels.
        m_nType[ch] = monitormap::entryFor(channelsignals::signalNumber(code)) ? code : 0;
    }
    for (int &show : m_bShow)
        show = 1;
    m_plot.SetDisplayCHN1(1);
    m_plot.SetDisplayCHN2(1);
    m_plot.SetDisplayCHN3(1);
    m_plot.SetDisplayCHN4(1);
    m_plot.RefreshDisplay();
}
