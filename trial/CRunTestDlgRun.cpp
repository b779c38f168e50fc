// The trial run window's run: the settings a start takes, the capture's
// set-up, the run and stop words, the worker of each run, the watch on the
// port while a move may run, and every way the window ends a run (停止, the
// close box, hiding, the end of the program).
#include "trial/CRunTestDlg.h"

#include "common/DecimalText.h"
#include "common/DriveCommands.h"
#include "common/DriveRegisters.h"
#include "ui/DialogSeam.h"
#include "ui/LinkFailureText.h"
#include "ui/LinkState.h"
#include "ui/MainWnd.h"
#include "ui/WindowChoices.h"
#include "linkport/CLinkport.h"
#include "linkport/LinkRetry.h"
#include "plot/Plotix.h"
#include "trial/CCaptureWorker.h"
#include "trial/CGainPage.h"
#include "trial/CJogControl.h"
#include "trial/CRunParamPage.h"
#include "trial/CStepPanel.h"
#include "trial/CTunePage.h"
#include "trial/CapturePlan.h"
#include "wave/CChannelSelector.h"
#include "wave/ChannelSignals.h"
#include "wave/ScreenPoints.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {
constexpr auto kWorkerJoin = std::chrono::seconds(5);
// The stop word cannot reach the drive: the port went away.
const char *const kLinkLostText = QT_TRANSLATE_NOOP("CRunTestDlg", "通信中断，无法从本机停止电机！");
const char *const kNoDriveText =
    QT_TRANSLATE_NOOP("CRunTestDlg", "未连接驱动器(离线模式或串口未打开),试运行未起动!");
} // namespace

QString CRunTestDlg::linkLostText()
{
    return tr(kLinkLostText);
}

void CRunTestDlg::GatherSettings()
{
    for (int i = 0; i < 4; ++i) {
        m_bShow[i] = m_channels->shown(i) ? 1 : 0;
        m_strChannel[i] = m_channels->signalName(i);
    }
    const int sel = m_cbInterval->currentIndex();
    m_nInterval = static_cast<std::int16_t>(DecimalToInt(sel >= 0 ? m_cbInterval->itemText(sel)
                                                                  : QStringLiteral("100")));
    m_nChannels = 0;
    for (int i = 0; i < 4; ++i) {
        m_nType[i] = channelsignals::typeCode(m_strChannel[i]);
        m_nChannels += m_nType[i] != 0;
    }
    g_nScreenPoints = static_cast<std::uint16_t>(capture::pointsFor(m_nChannels));

    m_plot->SetSelectChannelType(m_nType[0], m_nType[1], m_nType[2], m_nType[3]);
    // The captions in the windows' language; the run keeps the names.
    using channelsignals::shownName;
    m_plot->SetCurrentChannel(shownName(m_strChannel[0]), shownName(m_strChannel[1]), shownName(m_strChannel[2]),
                              shownName(m_strChannel[3]));
    m_plot->CreateDrawBuffer(g_nScreenPoints);
    // Back to the overview first: the time range and the scales below are
    // the overview's, whatever zoom the last run was shown at.
    m_plot->initial();
    m_plot->SetXRange(0, g_nScreenPoints, 2);
    m_plot->SetXRealRange(0, int(m_nInterval) * int(g_nScreenPoints));
    m_plot->SetRangeCHN1(-5, 5, 1);
    m_plot->SetRangeCHN2(-5, 5);
    m_plot->SetRangeCHN3(-5, 5);
    m_plot->SetRangeCHN4(-5, 5);
    m_plot->SetDisplayCHN1(m_bShow[0]);
    m_plot->SetDisplayCHN2(m_bShow[1]);
    m_plot->SetDisplayCHN3(m_bShow[2]);
    m_plot->SetDisplayCHN4(m_bShow[3]);
}

void CRunTestDlg::OnStartStop()
{
    CLinkport *l = link();
    const std::uint8_t dev = deviceAddress();
    if (m_btnStart->text() != tr("起动")) {
        endRun();
        return;
    }
    if (m_jog->active() || m_tunePage->busy())
        return; // the jog's (or the tuning run's) motor is theirs to stop

    // A capture needs a drive: offline or without an open port nothing would
    // be recorded, and the worker would wait for a count that never comes.
    if (!l || l->GetConnectStatus() == 0 || l->GetCurrentUseMode() == 0) {
        AxMessageBox(this, tr(kNoDriveText), QString(), QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    GatherSettings();
    m_stepPanel->ClearFigures(); // the plot no longer shows the last run
    if (m_nChannels == 0)
        return;
    m_btnStart->setText(tr("停止"));
    // The new run has read nothing yet, whatever the last one reached.
    m_lblProgress->setText(tr("完成:0%"));
    m_progress->setValue(0);
    // A write the drive could have taken but did not: it would record
    // something other than what the plot will be labelled with, so no move.
    // Without a port (none open, offline) nothing reaches a drive at all and
    // the run goes on as ever.
    if (const auto refused = CCaptureWorker::WriteSelectors(l, dev, m_nChannels, m_nType, m_nInterval);
        refused && refused->kind != LinkErrorKind::PortClosed) {
        m_btnStart->setText(tr("起动"));
        showSetUpRefused(*refused);
        return;
    }
    m_gainPage->WriteAll();
    m_runPage->WriteAll();
    m_runMove = m_runPage->trialMove();
    m_runInterval = m_nInterval;
    m_runNames = m_strChannel;

    // The arm word is a command, sent once: a drive that did not take it (or
    // whose answer was lost: it may or may not be armed) would never fill its
    // memory for this run, so no move either.
    if (l) {
        try {
            linkretry::writeCommand(*l, dev, drivereg::kCaptureArm, DRIVE_CAPTURE_ARM_WORD);
        } catch (const CLinkError &e) {
            if (e.kind() != LinkErrorKind::PortClosed) {
                m_btnStart->setText(tr("起动"));
                showSetUpRefused({{drivereg::kCaptureArm, DRIVE_CAPTURE_ARM_WORD}, e.kind(), e.exceptionCode()});
                return;
            }
        }
    }

    // New capture buffers, once the previous worker can no longer fill its own.
    retireWorker();
    CaptureSetup setup;
    setup.types = m_nType;
    setup.points = g_nScreenPoints;
    setup.waitLimit = m_waitLimit;
    m_worker = std::make_unique<CCaptureWorker>(l, dev, setup, m_listener.get());

    if (l)
        startMove(l, dev);
    m_worker->start();
    updateMotionButtons();
}

void CRunTestDlg::startMove(CLinkport *l, std::uint8_t device)
{
    try {
        l->WriteRegister(device, drivereg::kRun, DRIVE_RUN_WORD);
        m_bMoveMayRun = true;
    } catch (const CLinkError &e) {
        // Only a word that never left the port, or one the drive refused,
        // started nothing; a lost reply may hide a motor that runs.
        const bool notSent = e.kind() == LinkErrorKind::PortClosed
                             || e.kind() == LinkErrorKind::BadRequest
                             || e.kind() == LinkErrorKind::Exception;
        m_bMoveMayRun = m_bMoveMayRun || !notSent;
    }
    if (m_bMoveMayRun)
        m_linkCheck->start();
}

void CRunTestDlg::OnLinkCheck()
{
    CLinkport *l = link();
    if (!m_bMoveMayRun || !l)
        return;
    if (!l->LinkLost()) {
        m_bLossTold = false; // back (or never gone): a later loss is told again
        return;
    }
    // The worker's failure box tells it when a capture runs into it.
    if (m_bLossTold || m_bBoxOpen || (m_worker && !m_worker->finished()))
        return;
    m_bLossTold = true;
    AxMessageBox(this, tr(kLinkLostText), QString(), QMessageBox::Ok, QMessageBox::Warning);
}

bool CRunTestDlg::stopMove(QString *untold)
{
    CLinkport *l = link();
    QString why;
    try {
        if (!l)
            throw CLinkError(LinkErrorKind::PortClosed, "no link");
        // A stop word sent twice stops once: it gets the one retry of a
        // lost reply, as values do.
        linkretry::writeValue(*l, deviceAddress(), drivereg::kRun, DRIVE_STOP_WORD);
        m_bMoveMayRun = false;
        m_linkCheck->stop();
        return true;
    } catch (const CLinkError &e) {
        const bool lost = e.kind() == LinkErrorKind::PortClosed && l && l->LinkLost();
        why = lost ? tr(kLinkLostText) : tr("无法从本机停止电机：%1！").arg(linkfailure::causeText(e, l));
        m_bLossTold = m_bLossTold || (lost && m_bMoveMayRun);
    }
    if (!m_bMoveMayRun)
        return true; // nothing was started that could still run (offline, never sent)
    if (untold)
        *untold = why;
    else
        AxMessageBox(this, why, QString(), QMessageBox::Ok, QMessageBox::Warning);
    return false;
}

void CRunTestDlg::retireWorker()
{
    if (!m_worker)
        return;
    m_worker->stop();
    if (!m_worker->join(kWorkerJoin))
        m_retired.push_back(std::move(m_worker));
    m_worker.reset();
}

void CRunTestDlg::stopWorkers()
{
    if (m_worker)
        m_worker->stop();
    for (auto &w : m_retired)
        w->stop();
}

bool CRunTestDlg::canRelease() const
{
    // A tuning run cancelled by the close is busy until its motor is
    // stopped and its originals are back.
    if (m_bBoxOpen || m_jog->boxOpen() || m_tunePage->busy() || (m_worker && !m_worker->finished()))
        return false;
    for (const auto &w : m_retired)
        if (!w->finished())
            return false;
    return true;
}

void CRunTestDlg::onCloseBox()
{
    // The worker ends at its next check; the view releases this window once
    // it has (canRelease).
    stopWorkers();
    m_jog->end();
    m_tunePage->cancel();
    stopMove();
    m_linkCheck->stop(); // the window goes: a stop that failed was told just now
    if (CWindowChoices *c = CWindowChoices::of(view())) {
        QVariantMap m = m_channels->choices();
        m.insert(QStringLiteral("interval"), m_cbInterval->currentText());
        m.insert(QStringLiteral("page"), m_tab->currentIndex());
        c->keep(QStringLiteral("trial"), m);
    }
}

bool CRunTestDlg::mayHide()
{
    // Hidden, the window's 停止 is out of reach: a run ends as if 停止 was
    // pressed. A stop word that cannot land keeps the window, and its box
    // has said why. So does a jog's.
    if (!m_jog->end())
        return false;
    m_tunePage->cancel(); // the assistant stops its motor and puts the originals back
    if (m_btnStart->text() == tr("起动") && !m_bMoveMayRun)
        return true;
    return endRun();
}

bool CRunTestDlg::endRun()
{
    if (m_worker)
        m_worker->stop();
    if (!stopMove())
        return false;
    m_btnStart->setText(tr("起动"));
    updateMotionButtons();
    return true;
}

void CRunTestDlg::showSetUpRefused(const SelectorRefusal &refused)
{
    const QString why =
        linkfailure::causeText(CLinkError(refused.kind, std::string(), refused.exceptionCode), link());
    m_bBoxOpen = true; // the view keeps this window until the box is answered
    const QPointer<CRunTestDlg> self(this);
    AxMessageBox(this, tr("采样设置写入失败(寄存器%1 = %2,%3),试运行未起动!")
                           .arg(refused.write.reg)
                           .arg(refused.write.value)
                           .arg(why));
    if (self)
        m_bBoxOpen = false;
}
