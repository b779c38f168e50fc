#include "wave/CWaveDlg.h"

#include "ui/ControlId.h"
#include "common/DecimalText.h"
#include "ui/DialogSeam.h"
#include "ui/DialogUnits.h"
#include "ui/LinkState.h"
#include "ui/MainWnd.h"
#include "ui/WindowChoices.h"
#include "common/DriveRegisters.h"
#include "common/PostedMessage.h"
#include "linkport/CLinkport.h"
#include "linkport/LinkRetry.h"
#include "wave/CChannelSelector.h"
#include "wave/ChannelSignals.h"
#include "wave/ScreenPoints.h"
#include "wave/WaveDlgIds.h"
#include "wave/WavePlot.h"

#include <QComboBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QHideEvent>
#include <QTimerEvent>
#include <algorithm>
#include <exception>

using namespace wavedlg;

namespace {

const char *const kStart = QT_TRANSLATE_NOOP("CWaveDlg", "开始采集");
const char *const kStop = QT_TRANSLATE_NOOP("CWaveDlg", "停止");

// The plot's defaults, which the lists show behind their text.
constexpr COLORREF kDefaultColors[4] = {colorref::rgb(255, 0, 0), colorref::rgb(255, 255, 0),
                                        colorref::rgb(0, 128, 255), colorref::rgb(255, 128, 0)};
// Initial positions in the sorted lists of CH1..CH4.
constexpr std::array<int, 4> kInitialSel = {1, 3, 0, 5};
// The template's positions of the channels' check boxes and lists.
const std::array<CChannelSelector::Place, 4> kChannelPlaces = {{
    {QRect(5, 311, 28, 10), QRect(35, 311, 80, 14)},
    {QRect(129, 311, 28, 10), QRect(157, 310, 80, 14)},
    {QRect(253, 311, 28, 10), QRect(283, 310, 80, 14)},
    {QRect(377, 311, 28, 10), QRect(407, 310, 80, 14)},
}};

// The poll runs on the user-interface thread: outside 100..1000 ms it would
// either hog it or be no monitor.
constexpr int kMinIntervalMs = 100, kMaxIntervalMs = 1000;

const QString kChoicesKey = QStringLiteral("wave");

} // namespace

CWaveDlg::CWaveDlg(QWidget *view) : CChildDialog(view), m_plot(this)
{
    g_nScreenPoints = kDefaultScreenPoints;
    setObjectName(idName(IDD_WAVE));
    setWindowTitle(tr("波形显示"));
    setFont(dlgunits::templateFont());
    createControls();
    OnInitDialog();
}

CWaveDlg::~CWaveDlg() { m_timer.stop(); }

void CWaveDlg::createControls()
{
    const QFont f = font();
    setFixedSize(dlgunits::toPixels(f, QSize(615, 368)));

    // The plot takes over the template's black frame.
    m_plot.setObjectName(idName(IDC_PLOT));
    dlgunits::place(&m_plot, f, 2, 27, 610, 277);

    auto button = [this, &f](int id, const QString &text, int x, int y, int w, int h) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(idName(id));
        b->setAutoDefault(false);
        dlgunits::place(b, f, x, y, w, h);
        return b;
    };
    QPushButton *load = button(IDC_LOAD, tr(" 读取"), 5, 3, 64, 22);
    QPushButton *save = button(IDC_SAVE, tr("另存"), 70, 3, 64, 22);
    m_btnStartStop = button(IDC_STARTSTOP, tr(kStart), 289, 335, 64, 29);
    connect(load, &QPushButton::clicked, this, &CWaveDlg::OnLoad);
    connect(save, &QPushButton::clicked, this, &CWaveDlg::OnSave);
    connect(&m_plot, &Plotix::rangeExportRequested, this, &CWaveDlg::OnExportRange);
    connect(m_btnStartStop, &QPushButton::clicked, this, &CWaveDlg::OnStartStop);

    m_channels = new CChannelSelector(this, kChannelPlaces, 12);
    connect(m_channels, &CChannelSelector::showClicked, this, &CWaveDlg::showChannel);

    auto *label = new QLabel(tr("采样间隔(ms)"), this);
    dlgunits::place(label, f, 501, 312, 50, 10);
    m_cbInterval = new QComboBox(this);
    m_cbInterval->setObjectName(idName(IDC_INTERVAL));
    m_cbInterval->setEditable(true);
    m_cbInterval->setInsertPolicy(QComboBox::NoInsert);
    m_cbInterval->setMaxVisibleItems(12);
    for (int ms : {100, 150, 200, 250, 300, 400, 500, 600, 700, 800, 900, 1000})
        m_cbInterval->addItem(QString::number(ms));
    dlgunits::place(m_cbInterval, f, 553, 309, 41, 14);

    // Enlarged, the plot takes the room; the controls under it follow.
    growWith(&m_plot);
}

void CWaveDlg::grown()
{
    m_plot.ShowScreanRect(m_plot.rect());
    m_plot.RefreshDisplay();
}

void CWaveDlg::OnInitDialog()
{
    m_pMainWnd = CMainWnd::instance();
    for (int ch = 0; ch < 4; ++ch)
        m_crChannel[ch] = kDefaultColors[ch];
    m_channels->setColors({m_crChannel[0], m_crChannel[1], m_crChannel[2], m_crChannel[3]});
    m_channels->reset(kInitialSel);
    m_cbInterval->setCurrentIndex(1);
    m_nInterval = 150; // the selected interval, until a start reads it

    m_plot.ShowScreanRect(m_plot.rect());
    m_plot.SetYUnitsC(tr("电流(A)"));
    m_plot.SetXUnits(tr("时间(ms)"));
    m_plot.SetTextColor(colorref::rgb(50, 50, 255));
    m_plot.SetXRange(0, g_nScreenPoints, 2);
    m_plot.SetXRealRange(0, g_nScreenPoints);
    m_plot.initial();
    m_plot.Clear();

    // The channels and interval of the last wave window, if one closed.
    const CWindowChoices *choices = CWindowChoices::of(view());
    const QVariantMap kept = choices ? choices->kept(kChoicesKey) : QVariantMap();
    m_channels->restore(kept);
    if (const int at = m_cbInterval->findText(kept.value(QStringLiteral("interval")).toString()); at >= 0)
        m_cbInterval->setCurrentIndex(at);
}

void CWaveDlg::showEvent(QShowEvent *e)
{
    CChildDialog::showEvent(e);
    // The window opens at (20, 100) of the view, keeping its size.
    if (!m_bPlaced) {
        m_bPlaced = true;
        if (QMdiSubWindow *sw = subWindow())
            sw->move(20, 100);
    }
}

void CWaveDlg::hideEvent(QHideEvent *e)
{
    CChildDialog::hideEvent(e);
    // Hidden (Escape, Enter), not minimised with the main window: nobody
    // sees the curves, and a failed poll would raise a box from a window the
    // user cannot see. The poll stops and stays stopped; picking up later
    // would draw two stretches of time as one.
    if (!e->spontaneous() && m_timer.isActive()) {
        m_timer.stop();
        m_btnStartStop->setText(tr(kStart));
        tellWhenShown(
            {this, stoppedWhileHiddenText(), tr("波形显示"), QMessageBox::Information, QMessageBox::Ok});
    }
}

QString CWaveDlg::stoppedWhileHiddenText()
{
    return tr("波形显示窗口隐藏时已停止采集，按“开始采集”重新开始。");
}

void CWaveDlg::OnStartStop()
{
    if (m_btnStartStop->text() == tr(kStart)) {
        GatherSettings();
        m_timer.start(m_nInterval, this);
        m_btnStartStop->setText(tr(kStop));
    } else {
        m_timer.stop();
        m_btnStartStop->setText(tr(kStart));
    }
}

void CWaveDlg::GatherSettings()
{
    for (int ch = 0; ch < 4; ++ch)
        m_bShow[ch] = m_channels->shown(ch) ? 1 : 0;
    for (int ch = 0; ch < 4; ++ch) {
        m_nSel[ch] = static_cast<std::int16_t>(m_channels->selected(ch));
        m_strChannel[ch] = m_channels->signalName(ch);
        // The curve of a signal the monitor block carries; any other shows
        // nothing rather than a made-up value.
        const std::uint16_t code = channelsignals::typeCode(m_strChannel[ch]);
        m_nType[ch] = monitormap::entryFor(channelsignals::signalNumber(code)) ? code : 0;
    }
    // The selected entry's text; with none selected, what is typed there.
    const int sel = m_cbInterval->currentIndex();
    const QString interval = sel < 0 ? m_cbInterval->currentText() : m_cbInterval->itemText(sel);
    m_nInterval = std::clamp(int(DecimalToInt(interval)), kMinIntervalMs, kMaxIntervalMs);

    m_plot.SetSelectChannelType(m_nType[0], m_nType[1], m_nType[2], m_nType[3]);
    m_plot.CreateDrawBuffer(g_nScreenPoints);
    // Back to the overview first: the time range and the scales below are
    // the overview's, whatever zoom the last curves were shown at.
    m_plot.initial();
    m_plot.SetXRange(0, g_nScreenPoints, 2);
    m_plot.SetXRealRange(0, int(g_nScreenPoints) * m_nInterval);
    // The captions in the windows' language; the file and the settings keep the names.
    using channelsignals::shownName;
    m_plot.SetCurrentChannel(shownName(m_strChannel[0]), shownName(m_strChannel[1]), shownName(m_strChannel[2]),
                             shownName(m_strChannel[3]));
    m_plot.SetRangeCHN1(-5, 5, 1);
    m_plot.SetRangeCHN2(-5, 5);
    m_plot.SetRangeCHN3(-5, 5);
    m_plot.SetRangeCHN4(-5, 5);
    m_plot.SetDisplayCHN1(m_bShow[0]);
    m_plot.SetDisplayCHN2(m_bShow[1]);
    m_plot.SetDisplayCHN3(m_bShow[2]);
    m_plot.SetDisplayCHN4(m_bShow[3]);
    m_plot.Clear();
}

void CWaveDlg::timerEvent(QTimerEvent *e)
{
    if (e->timerId() == m_timer.timerId())
        OnTimer();
    else
        CChildDialog::timerEvent(e);
}

void CWaveDlg::OnTimer()
{
    monitorblock::Registers regs{};
    bool ok = false;
    try {
        CLinkport *link = m_pMainWnd ? m_pMainWnd->m_pLinkport : nullptr;
        // One lost or garbled reply is read again; a poll that fails twice
        // stops the monitor.
        if (link)
            ok = monitorblock::registersOf(
                linkretry::batchRead(*link, deviceAddress(), drivereg::kMonitorFirst,
                                     drivereg::kMonitorCount),
                regs);
    } catch (const std::exception &) {
        ok = false;
    }
    if (!ok) {
        // The button keeps "停止": the next press only restores "开始采集".
        m_timer.stop();
        AxMessageBox(this, tr("读取波形数据过程中出错!可能是数据丢失或通信出现故障!"), tr("通信故障"),
                     QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    monitorblock::decodeSlots(regs, m_fMonitor);
    feedCurves(regs);
}

void CWaveDlg::feedCurves(const monitorblock::Registers &regs)
{
    void (Plotix::*const add[4])(float) = {&Plotix::AddRealtimeValueToCHN1,
                                           &Plotix::AddRealtimeValueToCHN2,
                                           &Plotix::AddRealtimeValueToCHN3,
                                           &Plotix::AddRealtimeValueToCHN4};
    bool any = false;
    for (int ch = 0; ch < 4; ++ch) {
        if (m_nType[ch] == 0)
            continue;
        const int signal = channelsignals::signalNumber(m_nType[ch]);
        if (const std::optional<float> v = monitorblock::signalValue(signal, regs, m_fMonitor)) {
            (m_plot.*add[ch])(*v);
            any = true;
        }
    }
    if (any)
        m_plot.RefreshDisplay();
}

void CWaveDlg::showChannel(int ch)
{
    waveplot::showChannel(m_plot, ch, m_channels->shown(ch));
}


void CWaveDlg::OnChannelColor(std::uintptr_t channel, std::intptr_t color)
{
    if (channel < 1 || channel > 4)
        return;
    m_crChannel[channel - 1] = static_cast<COLORREF>(color);
    m_channels->setColor(int(channel) - 1, m_crChannel[channel - 1]);
}

bool CWaveDlg::event(QEvent *e)
{
    if (CPostedMessage::messageOf(e) == WM_CHANNEL_COLOR) {
        const auto *m = static_cast<const CPostedMessage *>(e);
        OnChannelColor(m->wParam(), m->lParam());
        return true;
    }
    return CChildDialog::event(e);
}

void CWaveDlg::onCloseBox()
{
    // The poll runs on this thread, so none is under way once the timer stops.
    m_timer.stop();
    if (CWindowChoices *c = CWindowChoices::of(view())) {
        QVariantMap m = m_channels->choices();
        m.insert(QStringLiteral("interval"), m_cbInterval->currentText());
        c->keep(kChoicesKey, m);
    }
}
