// The trial run window's wave files: its interval and time column are in
// microseconds, and after a load it shows the channels that carry a signal.
#include "trial/CRunTestDlg.h"

#include "ui/DialogSeam.h"
#include "wave/ScreenPoints.h"
#include "plot/Plotix.h"
#include "trial/CStepPanel.h"
#include "wave/ChannelSignals.h"
#include "wave/WaveFile.h"
#include "wave/WavePath.h"
#include "wave/WavePlot.h"

#include <QDateTime>

#include <limits>

void CRunTestDlg::OnSave()
{
    const QString path = wavepath::choose(this, FileDialogRequest::Save, QStringLiteral("另存"));
    if (!path.isEmpty() && WriteWaveFile(path))
        AxMessageBox(this, QStringLiteral("保存波形完成!"), QStringLiteral("保存波形"));
}

void CRunTestDlg::OnExportRange()
{
    const QString path = wavepath::choose(this, FileDialogRequest::Save, QStringLiteral("导出显示范围"));
    if (!path.isEmpty() && WriteWaveFile(path, true))
        AxMessageBox(this, QStringLiteral("保存波形完成!"), QStringLiteral("保存波形"));
}

bool CRunTestDlg::WriteWaveFile(const QString &path, bool shownOnly)
{
    const unsigned short n = m_plot->GetPerScreanPoints();
    if (n == 0) {
        AxMessageBox(this, QStringLiteral("采集列表为空，没有需保存的数据!"),
                     QStringLiteral("保存波形"));
        return false;
    }
    wavefile::Content c;
    waveplot::copyRows(*m_plot, m_nInterval, c);
    c.savedAt = QDateTime::currentDateTime();
    c.interval = m_nInterval; // microseconds, under the file's "Interval(ms)" key
    c.screenPoints = g_nScreenPoints;
    for (int ch = 0; ch < 4; ++ch)
        c.names[ch] = m_strChannel[ch];
    if (shownOnly)
        waveplot::keepShownRows(*m_plot, c);
    QString error;
    if (!wavefile::save(path, c, &error)) {
        AxMessageBox(this, error, QStringLiteral("保存波形"), QMessageBox::Ok,
                     QMessageBox::Warning);
        return false;
    }
    return true;
}

void CRunTestDlg::OnLoad()
{
    const QString path = wavepath::choose(this, FileDialogRequest::Open, QStringLiteral("读取波形"));
    if (!path.isEmpty())
        ReadWaveFile(path);
}

void CRunTestDlg::ReadWaveFile(const QString &path)
{
    // The whole file is read and checked before the plot is touched, so a
    // refused file leaves the curves on screen as they were.
    wavefile::Content c;
    QString error;
    if (!wavefile::load(path, c, &error)) {
        AxMessageBox(this, error, QStringLiteral("读取波形"), QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    const auto interval = static_cast<std::int16_t>(c.interval);
    if (interval <= 0) {
        // The window keeps its interval in 16 bits; times cannot become points.
        AxMessageBox(this, QStringLiteral("非法采样间隔:%1").arg(c.interval), QStringLiteral("读取波形"),
                     QMessageBox::Ok, QMessageBox::Warning);
        return;
    }

    // The file holds no trial move: the figures of the last run go with its curves.
    m_stepPanel->ClearFigures();
    // The file's curves start at the overview, scaled to their own samples,
    // whatever zoom the previous curves were shown at.
    m_plot->initial();
    m_plot->Clear();
    m_plot->SetRangeCHN1(-5, 5, 1);
    m_plot->SetRangeCHN2(-5, 5);
    m_plot->SetRangeCHN3(-5, 5);
    m_plot->SetRangeCHN4(-5, 5);
    m_nInterval = interval;
    g_nScreenPoints = static_cast<std::uint16_t>(c.screenPoints);
    for (int ch = 0; ch < 4; ++ch) {
        m_strChannel[ch] = c.names[ch];
        m_nType[ch] = channelsignals::typeCode(c.names[ch]);
    }
    m_plot->SetSelectChannelType(m_nType[0], m_nType[1], m_nType[2], m_nType[3]);
    m_plot->CreateDrawBuffer(g_nScreenPoints);
    for (const wavefile::Row &row : c.rows) {
        const int k = wavefile::pointIndex(row.time, m_nInterval);
        if (k < 0)
            continue; // the plot keeps no point there
        m_plot->AddValueToArraryCHN1(k, row.value[0]);
        m_plot->AddValueToArraryCHN2(k, row.value[1]);
        m_plot->AddValueToArraryCHN3(k, row.value[2]);
        m_plot->AddValueToArraryCHN4(k, row.value[3]);
    }
    m_plot->FitReference();
    m_plot->SetCurrentChannel(m_strChannel[0], m_strChannel[1], m_strChannel[2], m_strChannel[3]);
    m_plot->SetXRange(0, g_nScreenPoints, 2);
    m_plot->SetXRealRange(0, int(m_nInterval) * int(g_nScreenPoints));
    m_plot->SetXUnits(QStringLiteral("Time:us"));
    m_plot->SetDisplayCHN1(m_nType[0] != 0);
    m_plot->SetDisplayCHN2(m_nType[1] != 0);
    m_plot->SetDisplayCHN3(m_nType[2] != 0);
    m_plot->SetDisplayCHN4(m_nType[3] != 0);
    m_plot->RefreshDisplay();
}
