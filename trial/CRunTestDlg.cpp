#include "trial/CRunTestDlg.h"

#include "ui/ControlId.h"
#include "ui/DialogUnits.h"
#include "ui/MainWnd.h"
#include "ui/WindowChoices.h"
#include "wave/ScreenPoints.h"
#include "plot/Plotix.h"
#include "trial/CCaptureWorker.h"
#include "trial/CGainPage.h"
#include "trial/CJogControl.h"
#include "trial/CRunParamPage.h"
#include "trial/CStepPanel.h"
#include "trial/CTunePage.h"
#include "trial/RunTestDlgIds.h"
#include "wave/CChannelSelector.h"
#include "wave/WavePlot.h"

#include <QComboBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

using namespace runtestdlg;

namespace {
constexpr int kLinkCheckMs = 250; // the main frame looks at an idle port twice a second

// CH1 red, CH2 yellow, CH3 RGB(0,128,255), CH4 RGB(255,128,0): the plot's own.
constexpr std::array<COLORREF, 4> kChannelColors = {0x0000FF, 0x00FFFF, 0xFF8000, 0x0080FF};
constexpr std::array<int, 4> kInitialSignal = {1, 3, 4, 5}; // positions in the sorted lists
// The figures' table sits under the plot; the controls beneath it and the
// window are this much lower than in the template.
constexpr int kPanelHeight = 54;
} // namespace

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
    setWindowTitle(tr("运行测试"));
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
    // The jog's last stop reaches the link through this window: it goes
    // while the window is still whole.
    delete m_jog;
    m_jog = nullptr;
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
    connect(button(IDC_LOAD, tr(" 读取"), 5, 3, 64, 22), &QPushButton::clicked, this, &CRunTestDlg::OnLoad);
    connect(button(IDC_SAVE, tr("另存"), 70, 3, 64, 22), &QPushButton::clicked, this, &CRunTestDlg::OnSave);

    m_plot = new Plotix(this); // its colour changes come back to this window
    connect(m_plot, &Plotix::rangeExportRequested, this, &CRunTestDlg::OnExportRange);
    m_plot->setObjectName(idName(IDC_PLOT));
    dlgunits::place(m_plot, f, 2, 27, 576, 208);
    m_stepPanel = new CStepPanel(this);
    m_stepPanel->setObjectName(idName(IDC_STEP_FIGURES));
    dlgunits::place(m_stepPanel, f, 2, 237, 576, kPanelHeight - 2);
    const int dy = kPanelHeight;

    std::array<CChannelSelector::Place, 4> places;
    for (int i = 0; i < 4; ++i)
        places[std::size_t(i)] = {QRect(5 + 124 * i, 251 + dy, 28, 10), QRect(35 + 124 * i, 249 + dy, 80, 14)};
    m_channels = new CChannelSelector(this, places);
    connect(m_channels, &CChannelSelector::showClicked, this, &CRunTestDlg::OnCh);
    auto *intervalLabel = new QLabel(tr("采样间隔(us)"), this);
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
    CTunePage::Hooks tuneHooks;
    tuneHooks.mayStart = [this] {
        return m_btnStart->text() == tr("起动") && !m_bMoveMayRun && !m_jog->active();
    };
    tuneHooks.travel = [this] { return m_runPage->trialMove(); };
    m_tunePage = new CTunePage(m_tab, std::move(tuneHooks));

    m_btnStart = button(IDC_START, tr("起动"), 498, 282 + dy, 76, 30);
    connect(m_btnStart, &QPushButton::clicked, this, &CRunTestDlg::OnStartStop);
    m_lblProgress = new QLabel(QStringLiteral("0%"), this);
    m_lblProgress->setObjectName(idName(IDC_PROGRESS_TEXT));
    dlgunits::place(m_lblProgress, f, 498, 322 + dy, 76, 10);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(idName(IDC_PROGRESS));
    m_progress->setTextVisible(false);
    dlgunits::place(m_progress, f, 498, 336 + dy, 76, 12);

    CJogControl::Hooks hooks;
    hooks.link = [this] { return link(); };
    hooks.mayStart = [this] {
        return m_btnStart->text() == tr("起动") && !m_bMoveMayRun && !m_tunePage->busy();
    };
    m_jog = new CJogControl(this, m_runPage, std::move(hooks));
    dlgunits::place(m_jog->forwardButton(), f, 498, 352 + dy, 76, 16);
    dlgunits::place(m_jog->reverseButton(), f, 498, 370 + dy, 76, 16);
    // 起动 waits while a jog may turn the motor; the jog buttons stay
    // usable then, a press trying a stop that did not land once more.
    connect(m_jog, &CJogControl::activeChanged, this, &CRunTestDlg::updateMotionButtons);
    connect(m_tunePage, &CTunePage::busyChanged, this, &CRunTestDlg::updateMotionButtons);
    // The tuning page's spectrum stands where the plot is, in its stead.
    QWidget *spectrum = m_tunePage->spectrumView();
    spectrum->setParent(this);
    spectrum->setGeometry(m_plot->geometry());
    spectrum->hide();
    connect(m_tab, &QTabWidget::currentChanged, this, &CRunTestDlg::OnSelchangeTab);
    updateMotionButtons();
    growWith(m_plot); // enlarged, the plot takes the room
}

void CRunTestDlg::grown()
{
    m_plot->ShowScreanRect(QRect(QPoint(0, 0), m_plot->size()));
    m_plot->RefreshDisplay();
    m_tunePage->spectrumView()->setGeometry(m_plot->geometry());
}

void CRunTestDlg::OnSelchangeTab(int index)
{
    const bool tuning = m_tab->widget(index) == m_tunePage;
    m_tunePage->spectrumView()->setVisible(tuning);
    m_plot->setVisible(!tuning);
}

void CRunTestDlg::updateMotionButtons()
{
    const bool tuning = m_tunePage->busy();
    m_btnStart->setEnabled(!m_jog->active() && !tuning);
    m_jog->forwardButton()->setEnabled(!tuning);
    m_jog->reverseButton()->setEnabled(!tuning);
    m_tunePage->updateButtons();
}

void CRunTestDlg::OnInitDialog()
{
    m_progress->setRange(0, 100);
    m_progress->setValue(0);

    m_tab->addTab(m_gainPage, tr("参数设置"));
    m_tab->addTab(m_runPage, tr("运行参数"));
    m_tab->addTab(m_tunePage, tr("自动整定"));
    m_tab->setCurrentIndex(0);

    // The drive is read once, when the window opens.
    m_gainPage->ReadAll();
    m_runPage->ReadAll();

    m_crChannel = kChannelColors;
    m_channels->setColors(m_crChannel);
    m_channels->reset(kInitialSignal);

    // Whole multiples of 100 us below 10000 us: what the drive can sample at.
    for (int us = 100; us < 10000; us += 100)
        m_cbInterval->addItem(QString::number(us));
    m_cbInterval->setCurrentIndex(0);

    // The channels, interval and page of the last trial window, if one closed.
    const CWindowChoices *choices = CWindowChoices::of(view());
    const QVariantMap kept = choices ? choices->kept(QStringLiteral("trial")) : QVariantMap();
    m_channels->restore(kept);
    if (const int at = m_cbInterval->findText(kept.value(QStringLiteral("interval")).toString()); at >= 0)
        m_cbInterval->setCurrentIndex(at);
    m_tab->setCurrentIndex(kept.value(QStringLiteral("page"), 0).toInt());

    setUpPlot();
}

void CRunTestDlg::setUpPlot()
{
    m_plot->ShowScreanRect(QRect(QPoint(0, 0), m_plot->size()));
    m_plot->SetYUnitsC(tr("电流(A)"));
    m_plot->SetXUnits(tr("时间(us)"));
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

void CRunTestDlg::OnCh(int channel)
{
    waveplot::showChannel(*m_plot, channel, m_channels->shown(channel));
}

void CRunTestDlg::OnChannelColor(std::uintptr_t wParam, std::intptr_t lParam)
{
    if (wParam < 1 || wParam > 4)
        return;
    m_crChannel[wParam - 1] = static_cast<COLORREF>(lParam);
    m_channels->setColor(int(wParam) - 1, m_crChannel[wParam - 1]);
}
