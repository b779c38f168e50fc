#include "trial/CRunTestDlg.h"

#include "ui/CColorComboBox.h"
#include "ui/ControlId.h"
#include "common/DecimalText.h"
#include "ui/DialogSeam.h"
#include "ui/DialogUnits.h"
#include "ui/LinkFailureText.h"
#include "ui/LinkState.h"
#include "ui/MainWnd.h"
#include "wave/ScreenPoints.h"
#include "common/DriveCommands.h"
#include "common/DriveRegisters.h"
#include "linkport/CLinkport.h"
#include "linkport/LinkRetry.h"
#include "plot/Plotix.h"
#include "trial/CCaptureWorker.h"
#include "trial/CGainPage.h"
#include "trial/CRunParamPage.h"
#include "trial/CStepPanel.h"
#include "trial/CapturePlan.h"
#include "trial/RunTestDlgIds.h"
#include "wave/ChannelSignals.h"

#include <QCheckBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>


using namespace runtestdlg;

namespace {
constexpr auto kWorkerJoin = std::chrono::seconds(5);
constexpr int kLinkCheckMs = 250; // the main frame looks at an idle port twice a second

// CH1 red, CH2 yellow, CH3 RGB(0,128,255), CH4 RGB(255,128,0): the plot's own.
constexpr std::array<COLORREF, 4> kChannelColors = {0x0000FF, 0x00FFFF, 0xFF8000, 0x0080FF};
constexpr int kInitialSignal[4] = {1, 3, 4, 5}; // positions in the sorted lists
// The figures' table sits under the plot; the controls beneath it and the
// window are this much lower than in the template.
constexpr int kPanelHeight = 54;
// The stop word cannot reach the drive: the port went away.
const QString kLinkLostText = QStringLiteral("通信中断，无法从本机停止电机！");
const QString kNoDriveText = QStringLiteral("未连接驱动器(离线模式或串口未打开),试运行未起动!");
} // namespace

const QString &CRunTestDlg::linkLostText() { return kLinkLostText; }

// Hears the worker on its thread and posts what it hears to the window.
class CRunTestDlg::Listener : public CaptureListener {
public:
    explicit Listener(CRunTestDlg *dlg) : m_pDlg(dlg) {}
    void captureProgress(std::uint32_t done, std::int32_t total) override
    {
        postMessage(m_pDlg, WM_CAPTURE_PROGRESS, done, total);
    }
    void captureEnded() override { postMessage(m_pDlg, WM_CAPTURE_DONE, 0, 0); }

private:
    CRunTestDlg *m_pDlg;
};

CRunTestDlg::CRunTestDlg(QWidget *view)
    : CChildDialog(view), m_listener(std::make_unique<Listener>(this))
{
    g_nScreenPoints = kDefaultScreenPoints;
    setObjectName(idName(IDD_RUN_TEST));
    setWindowTitle(QStringLiteral("运行测试"));
    setFont(dlgunits::templateFont());
    setFixedSize(dlgunits::toPixels(font(), QSize(580, 391 + kPanelHeight)));
    buildControls();
    m_linkCheck = new QTimer(this);
    m_linkCheck->setInterval(kLinkCheckMs);
    connect(m_linkCheck, &QTimer::timeout, this, &CRunTestDlg::OnLinkCheck);
    OnInitDialog();
}

CRunTestDlg::~CRunTestDlg()
{
    // Each worker is stopped and joined (bounded) here, before the buffers it
    // fills and the listener it posts through go.
    stopWorkers();
    m_worker.reset();
    m_retired.clear();
}

CLinkport *CRunTestDlg::link() const { return m_pMainWnd ? m_pMainWnd->m_pLinkport : nullptr; }

void CRunTestDlg::buildControls()
{
    const QFont f = font();
    auto button = [this, &f](int id, const QString &text, int x, int y, int w, int h) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(idName(id));
        b->setAutoDefault(false);
        dlgunits::place(b, f, x, y, w, h);
        return b;
    };
    connect(button(IDC_LOAD, QStringLiteral(" 读取"), 5, 3, 64, 22), &QPushButton::clicked, this,
            &CRunTestDlg::OnLoad);
    connect(button(IDC_SAVE, QStringLiteral("另存"), 70, 3, 64, 22), &QPushButton::clicked, this,
            &CRunTestDlg::OnSave);

    m_plot = new Plotix(this); // its colour changes come back to this window
    connect(m_plot, &Plotix::rangeExportRequested, this, &CRunTestDlg::OnExportRange);
    m_plot->setObjectName(idName(IDC_PLOT));
    dlgunits::place(m_plot, f, 2, 27, 576, 208);
    m_stepPanel = new CStepPanel(this);
    m_stepPanel->setObjectName(idName(IDC_STEP_FIGURES));
    dlgunits::place(m_stepPanel, f, 2, 237, 576, kPanelHeight - 2);
    const int dy = kPanelHeight;

    const QStringList names = channelsignals::sortedNames();
    for (int i = 0; i < 4; ++i) {
        auto *box = new QCheckBox(QStringLiteral("CH%1").arg(i + 1), this);
        box->setObjectName(idName(IDC_CH1 + 2 * i));
        dlgunits::place(box, f, 5 + 124 * i, 251 + dy, 28, 10);
        connect(box, &QCheckBox::clicked, this, [this, i] { OnCh(i); });
        m_chkChannel[i] = box;
        auto *list = new CColorComboBox(this);
        list->setObjectName(idName(IDC_CH1_LIST + 2 * i));
        list->setEditable(true);
        list->setInsertPolicy(QComboBox::NoInsert);
        list->addItems(names);
        dlgunits::place(list, f, 35 + 124 * i, 249 + dy, 80, 14);
        m_cbChannel[i] = list;
    }
    auto *intervalLabel = new QLabel(QStringLiteral("采样间隔(us)"), this);
    dlgunits::place(intervalLabel, f, 505, 238 + dy, 60, 10);
    m_cbInterval = new QComboBox(this);
    m_cbInterval->setObjectName(idName(IDC_INTERVAL));
    m_cbInterval->setEditable(true);
    m_cbInterval->setInsertPolicy(QComboBox::NoInsert);
    dlgunits::place(m_cbInterval, f, 505, 249 + dy, 60, 14);

    m_tab = new QTabWidget(this);
    m_tab->setObjectName(idName(IDC_TAB));
    dlgunits::place(m_tab, f, 2, 268 + dy, 486, 120);
    m_gainPage = new CGainPage(m_tab);
    m_runPage = new CRunParamPage(m_tab);

    m_btnStart = button(IDC_START, QStringLiteral("起动"), 498, 282 + dy, 76, 30);
    connect(m_btnStart, &QPushButton::clicked, this, &CRunTestDlg::OnStartStop);
    m_lblProgress = new QLabel(QStringLiteral("0%"), this);
    m_lblProgress->setObjectName(idName(IDC_PROGRESS_TEXT));
    dlgunits::place(m_lblProgress, f, 498, 322 + dy, 76, 10);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(idName(IDC_PROGRESS));
    m_progress->setTextVisible(false);
    dlgunits::place(m_progress, f, 498, 336 + dy, 76, 12);
}

void CRunTestDlg::OnInitDialog()
{
    m_progress->setRange(0, 100);
    m_progress->setValue(0);

    m_tab->addTab(m_gainPage, QStringLiteral("参数设置"));
    m_tab->addTab(m_runPage, QStringLiteral("运行参数"));
    m_tab->setCurrentIndex(0);

    // The drive is read once, when the window opens.
    m_gainPage->ReadAll();
    m_runPage->ReadAll();

    m_crChannel = kChannelColors;
    for (int i = 0; i < 4; ++i)
        m_cbChannel[i]->SetBackColor(m_crChannel[i]);
    for (CColorComboBox *list : m_cbChannel)
        list->SetForeColor(0);
    for (int i = 0; i < 4; ++i) {
        m_cbChannel[i]->setCurrentIndex(kInitialSignal[i]);
        m_chkChannel[i]->setChecked(true);
    }

    // Whole multiples of 100 us below 10000 us: what the drive can sample at.
    for (int us = 100; us < 10000; us += 100)
        m_cbInterval->addItem(QString::number(us));
    m_cbInterval->setCurrentIndex(0);

    setUpPlot();
}

void CRunTestDlg::setUpPlot()
{
    m_plot->ShowScreanRect(QRect(QPoint(0, 0), m_plot->size()));
    m_plot->SetYUnitsC(QStringLiteral("电流(A)"));
    m_plot->SetXUnits(QStringLiteral("时间(us)"));
    m_plot->SetTextColor(0xFF3232);
    m_plot->SetXRange(0, g_nScreenPoints, 2);
    m_plot->SetXRealRange(0, g_nScreenPoints);
    m_plot->initial();
    m_plot->Clear();
}

void CRunTestDlg::showEvent(QShowEvent *e)
{
    CChildDialog::showEvent(e);
    // The window opens at (20, 95) of the view, keeping its size.
    if (!m_bPlaced) {
        if (QMdiSubWindow *sw = subWindow()) {
            sw->move(20, 95);
            m_bPlaced = true;
        }
    }
}

void CRunTestDlg::GatherSettings()
{
    for (int i = 0; i < 4; ++i) {
        m_bShow[i] = m_chkChannel[i]->isChecked() ? 1 : 0;
        const int sel = m_cbChannel[i]->currentIndex();
        m_strChannel[i] = sel >= 0 ? m_cbChannel[i]->itemText(sel) : QString();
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
    m_plot->SetCurrentChannel(m_strChannel[0], m_strChannel[1], m_strChannel[2], m_strChannel[3]);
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
    if (m_btnStart->text() != QStringLiteral("起动")) {
        endRun();
        return;
    }

    // A capture needs a drive: offline or without an open port nothing would
    // be recorded, and the worker would wait for a count that never comes.
    if (!l || l->GetConnectStatus() == 0 || l->GetCurrentUseMode() == 0) {
        AxMessageBox(this, kNoDriveText, QString(), QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    GatherSettings();
    m_stepPanel->ClearFigures(); // the plot no longer shows the last run
    if (m_nChannels == 0)
        return;
    m_btnStart->setText(QStringLiteral("停止"));
    // The new run has read nothing yet, whatever the last one reached.
    m_lblProgress->setText(QStringLiteral("完成:0%"));
    m_progress->setValue(0);
    // A write the drive could have taken but did not: it would record
    // something other than what the plot will be labelled with, so no move.
    // Without a port (none open, offline) nothing reaches a drive at all and
    // the run goes on as ever.
    if (const auto refused = CCaptureWorker::WriteSelectors(l, dev, m_nChannels, m_nType, m_nInterval);
        refused && refused->kind != LinkErrorKind::PortClosed) {
        m_btnStart->setText(QStringLiteral("起动"));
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
                m_btnStart->setText(QStringLiteral("起动"));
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
    AxMessageBox(this, kLinkLostText, QString(), QMessageBox::Ok, QMessageBox::Warning);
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
        why = lost ? kLinkLostText
                   : QStringLiteral("无法从本机停止电机：%1！").arg(linkfailure::causeText(e, l));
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
    if (m_bBoxOpen || (m_worker && !m_worker->finished()))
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
    stopMove();
    m_linkCheck->stop(); // the window goes: a stop that failed was told just now
}

bool CRunTestDlg::mayHide()
{
    // Hidden, the window's 停止 is out of reach: a run ends as if 停止 was
    // pressed. A stop word that cannot land keeps the window, and its box
    // has said why.
    if (m_btnStart->text() == QStringLiteral("起动") && !m_bMoveMayRun)
        return true;
    return endRun();
}

bool CRunTestDlg::endRun()
{
    if (m_worker)
        m_worker->stop();
    if (!stopMove())
        return false;
    m_btnStart->setText(QStringLiteral("起动"));
    return true;
}

bool CRunTestDlg::event(QEvent *e)
{
    switch (CPostedMessage::messageOf(e)) {
    case WM_CAPTURE_DONE:
        OnCaptureEnded();
        return true;
    case WM_CAPTURE_PROGRESS: {
        const auto *m = static_cast<const CPostedMessage *>(e);
        OnCaptureProgress(m->wParam(), m->lParam());
        return true;
    }
    case WM_CHANNEL_COLOR: {
        const auto *m = static_cast<const CPostedMessage *>(e);
        OnChannelColor(m->wParam(), m->lParam());
        return true;
    }
    default:
        return CChildDialog::event(e);
    }
}

void CRunTestDlg::showSetUpRefused(const SelectorRefusal &refused)
{
    const QString why =
        linkfailure::causeText(CLinkError(refused.kind, std::string(), refused.exceptionCode), link());
    m_bBoxOpen = true; // the view keeps this window until the box is answered
    const QPointer<CRunTestDlg> self(this);
    AxMessageBox(this, QStringLiteral("采样设置写入失败(寄存器%1 = %2,%3),试运行未起动!")
                           .arg(refused.write.reg)
                           .arg(refused.write.value)
                           .arg(why));
    if (self)
        m_bBoxOpen = false;
}

void CRunTestDlg::OnCh(int channel)
{
    const int show = m_chkChannel[channel]->isChecked() ? 1 : 0;
    switch (channel) {
    case 0: m_plot->SetDisplayCHN1(show); break;
    case 1: m_plot->SetDisplayCHN2(show); break;
    case 2: m_plot->SetDisplayCHN3(show); break;
    default: m_plot->SetDisplayCHN4(show); break;
    }
    m_plot->RefreshDisplay();
}

void CRunTestDlg::OnChannelColor(std::uintptr_t wParam, std::intptr_t lParam)
{
    if (wParam < 1 || wParam > 4)
        return;
    m_crChannel[wParam - 1] = static_cast<COLORREF>(lParam);
    m_cbChannel[wParam - 1]->SetBackColor(m_crChannel[wParam - 1]);
}
