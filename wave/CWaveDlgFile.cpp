// The wave monitor's wave files: "另存" and " 读取".

#include "wave/CWaveDlg.h"

#include "ui/DialogSeam.h"
#include "wave/ChannelSignals.h"
#include "wave/ScreenPoints.h"
#include "wave/WaveFile.h"
#include "wave/WavePath.h"
#include "wave/WavePlot.h"

#include <QDateTime>

void CWaveDlg::OnSave()
{
    const QString path = wavepath::choose(this, FileDialogRequest::Save, QStringLiteral("另存"));
    if (!path.isEmpty() && WriteWaveFile(path))
        AxMessageBox(this, QStringLiteral("保存波形完成!"), QStringLiteral("保存波形"));
}

void CWaveDlg::OnExportRange()
{
    const QString path = wavepath::choose(this, FileDialogRequest::Save, QStringLiteral("导出显示范围"));
    if (!path.isEmpty() && WriteWaveFile(path, true))
        AxMessageBox(this, QStringLiteral("保存波形完成!"), QStringLiteral("保存波形"));
}

bool CWaveDlg::WriteWaveFile(const QString &path, bool shownOnly)
{
    if (m_plot.GetPerScreanPoints() == 0) {
        AxMessageBox(this, QStringLiteral("采集列表为空，没有需保存的数据!"),
                     QStringLiteral("保存波形"));
        return false;
    }
    wavefile::Content c;
    c.savedAt = QDateTime::currentDateTime();
    c.interval = m_nInterval;
    c.screenPoints = g_nScreenPoints;
    for (int ch = 0; ch < 4; ++ch) {
        c.names[size_t(ch)] = m_strChannel[ch];
        // A list with no selected entry leaves its values empty.
        c.written[size_t(ch)] = m_nSel[ch] >= 0;
    }
    waveplot::copyRows(m_plot, m_nInterval, c);
    if (shownOnly)
        waveplot::keepShownRows(m_plot, c);
    QString error;
    if (!wavefile::save(path, c, &error)) {
        AxMessageBox(this,
                     QStringLiteral("无法保存波形文件%1：%2\n原有的文件保持不变。").arg(path, error),
                     QStringLiteral("保存波形"), QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    return true;
}

void CWaveDlg::OnLoad()
{
    const QString path = wavepath::choose(this, FileDialogRequest::Open, QStringLiteral("读取波形"));
    if (!path.isEmpty())
        ReadWaveFile(path);
}

void CWaveDlg::ReadWaveFile(const QString &path)
{
    // The whole file is read and checked before the plot is touched.
    wavefile::Content c;
    QString error;
    if (!wavefile::load(path, c, &error)) {
        AxMessageBox(this, error, QStringLiteral("读取波形"), QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    m_nInterval = c.interval;
    g_nScreenPoints = static_cast<std::uint16_t>(c.screenPoints);
    for (int ch = 0; ch < 4; ++ch) {
        m_strChannel[ch] = c.names[size_t(ch)];
        const std::uint16_t code = channelsignals::typeCode(m_strChannel[ch]);
        // A poll still running goes on feeding the loaded channels.
        m_nType[ch] = monitormap::entryFor(channelsignals::signalNumber(code)) ? code : 0;
    }
    // The file's curves start at the overview, scaled to their own samples,
    // whatever zoom the previous curves were shown at.
    m_plot.initial();
    // The wave monitor's times are milliseconds, whoever saved the file.
    waveplot::showFile(m_plot, c, QStringLiteral("时间(ms)"));
    for (int &show : m_bShow)
        show = 1;
    m_plot.SetDisplayCHN1(1);
    m_plot.SetDisplayCHN2(1);
    m_plot.SetDisplayCHN3(1);
    m_plot.SetDisplayCHN4(1);
    m_plot.RefreshDisplay();
}
