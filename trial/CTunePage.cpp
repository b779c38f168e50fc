/*
 * Drives one tuning assistant from a tab page and shows what it reports. OnStart gathers the
 * options, makes the assistant on the first start and marks the page busy; the assistant's signals
 * then feed the phase label, the run table and the spectrum plot. The finished signal stores the
 * result on which the proposal table, Apply and Restore rest. Starting, applying and restoring
 * each raise the busy flag, and it falls only in tellThenIdle, which the finished and written
 * handlers call last. Each change of that flag runs updateButtons, so a result has to be stored
 * before the page goes idle.
 */
#include "trial/CTunePage.h"

#include "common/DriveRegisters.h"
#include "ui/ControlId.h"
#include "ui/DialogSeam.h"
#include "ui/DialogUnits.h"
#include "linkport/CLinkport.h"
#include "plot/Plotix.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <cmath>

using namespace tunepage;

const QString CTunePage::kUnknown = QStringLiteral("?");
const QString CTunePage::kNoFigure = QStringLiteral("—");

namespace {
QString noDriveText() { return CTunePage::tr("未连接驱动器(离线模式或串口未打开),自动整定未开始!"); }

// NaN and infinity both become the dash, so a figure that was not measured cannot pass for a
// number; 4.26 with one decimal gives 4.3.
QString figure(double value, int decimals)
{
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : CTunePage::kNoFigure;
}

QString kindText(tune::TuneRun::Kind k)
{
    switch (k) {
    case tune::TuneRun::Kind::Inertia: return CTunePage::tr("惯量");
    case tune::TuneRun::Kind::Search: return CTunePage::tr("搜索");
    case tune::TuneRun::Kind::Verify: return CTunePage::tr("验证");
    case tune::TuneRun::Kind::Reference: return CTunePage::tr("原增益");
    }
    return QString();
}

QString peakText(double hz, double db)
{
    // Written as !(hz > 0) because NaN fails every ordered comparison and so lands here too, which
    // hz <= 0 would let through. A peak at 412.4 Hz and 18.6 dB shows as 412/19.
    if (!(hz > 0) || !std::isfinite(db))
        return CTunePage::kNoFigure;
    return QStringLiteral("%1/%2").arg(hz, 0, 'f', 0).arg(db, 0, 'f', 0);
}

// Sample i of channel 0..3.
void addValue(Plotix &p, std::size_t channel, int i, float v)
{
    switch (channel) {
    case 0: p.AddValueToArraryCHN1(i, v); break;
    case 1: p.AddValueToArraryCHN2(i, v); break;
    case 2: p.AddValueToArraryCHN3(i, v); break;
    default: p.AddValueToArraryCHN4(i, v); break;
    }
}

QTableWidget *makeTable(QWidget *parent, const QStringList &headers)
{
    auto *t = new QTableWidget(0, int(headers.size()), parent);
    t->setHorizontalHeaderLabels(headers);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->setFocusPolicy(Qt::NoFocus);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    t->horizontalHeader()->setSectionsClickable(false);
    const int row = t->fontMetrics().height() + 2;
    t->verticalHeader()->setMinimumSectionSize(row);
    t->verticalHeader()->setDefaultSectionSize(row);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return t;
}

// The row must already exist; the table takes ownership of each item and deletes the one it
// replaces. The first leftColumns cells are text and align left, the others are figures and align
// right.
void setRow(QTableWidget *t, int row, const QStringList &texts, int leftColumns = 1)
{
    for (int c = 0; c < texts.size(); ++c) {
        auto *item = new QTableWidgetItem(texts[c]);
        item->setFlags(Qt::ItemIsEnabled);
        item->setTextAlignment(Qt::AlignVCenter | (c < leftColumns ? Qt::AlignLeft : Qt::AlignRight));
        t->setItem(row, c, item);
    }
}
} // namespace

CTunePage::CTunePage(QWidget *parent, Hooks hooks) : CTrialPage(parent), m_hooks(std::move(hooks))
{
    setObjectName(idName(IDD_TUNE));
    resize(dlgunits::toPixels(font(), QSize(478, 100)));
    buildControls();
    // Nothing to cancel, apply or restore yet; the window enables 开始.
    m_btnCancel->setEnabled(false);
    m_btnApply->setEnabled(false);
    m_btnRestore->setEnabled(false);
}

// Left to QWidget's cleanup of children, the assistant would end only after this class's members
// were destroyed; deleting it here keeps them alive until its run has ended.
CTunePage::~CTunePage()
{
    // The assistant is a child: its destructor cancels a run and waits for
    // its end (motor stopped, originals back) before the page goes.
    delete m_assistant;
    m_assistant = nullptr;
}

void CTunePage::buildControls()
{
    const QFont f = font();
    auto button = [this, &f](int id, const QString &text, int y, void (CTunePage::*slot)()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(idName(id));
        b->setAutoDefault(false);
        dlgunits::place(b, f, 4, y, 50, 15);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    m_btnStart = button(IDC_TUNE_START, CTunePage::tr("开始"), 4, &CTunePage::OnStart);
    m_btnCancel = button(IDC_TUNE_CANCEL, CTunePage::tr("取消"), 21, &CTunePage::OnCancel);
    m_btnApply = button(IDC_TUNE_APPLY, CTunePage::tr("应用"), 48, &CTunePage::OnApply);
    m_btnRestore = button(IDC_TUNE_RESTORE, CTunePage::tr("恢复原值"), 65, &CTunePage::OnRestore);

    m_lblPhase = new QLabel(CTunePage::tr("未运行"), this);
    m_lblPhase->setObjectName(idName(IDC_TUNE_PHASE));
    dlgunits::place(m_lblPhase, f, 60, 2, 416, 10);
    const tune::GainRatios ratios;
    m_lblRatios = new QLabel(CTunePage::tr("速度积分时间常数 = %1 / 速度比例增益，位置比例增益 = %2 × 速度比例增益")
                                 .arg(ratios.integralProduct, 0, 'f', 0)
                                 .arg(ratios.positionShare),
                             this);
    m_lblRatios->setObjectName(idName(IDC_TUNE_RATIOS));
    dlgunits::place(m_lblRatios, f, 60, 12, 416, 10);

    m_runs = makeTable(this, {CTunePage::tr("运行"), CTunePage::tr("增益Hz"), CTunePage::tr("超调%"),
                              CTunePage::tr("调节ms"), CTunePage::tr("误差P"), CTunePage::tr("峰值Hz/dB"),
                              CTunePage::tr("判定")});
    m_runs->setObjectName(idName(IDC_TUNE_RUNS));
    // The order is that of RunColumn, the headers above and the cells in OnRunDone; a column added
    // to one has to be added at the same place in the others.
    const QString tips[RunColumns] = {
        CTunePage::tr("运行的序号和种类：惯量辨识、增益搜索、原增益对照、验证"),
        CTunePage::tr("速度比例增益；提示中为速度积分时间常数和位置比例增益"),
        CTunePage::tr("速度超出终值的最大量，以阶跃的百分比计"),
        CTunePage::tr("调节时间：从起动到进入并保持在终值±2%阶跃以内的时间"),
        CTunePage::tr("整个运行中绝对值最大的跟随误差(脉冲)"),
        CTunePage::tr("速度误差频谱中最强的峰：频率和高出底噪的分贝数"),
        CTunePage::tr("超调和振荡是否在限值以内"),
    };
    for (int c = 0; c < RunColumns; ++c)
        m_runs->horizontalHeaderItem(c)->setToolTip(tips[c]);
    dlgunits::place(m_runs, f, 60, 23, 284, 76);

    m_proposal = makeTable(this, {CTunePage::tr("参数"), CTunePage::tr("原值"), CTunePage::tr("建议")});
    m_proposal->setObjectName(idName(IDC_TUNE_PROPOSAL));
    m_proposal->horizontalHeader()->setSectionResizeMode(Original, QHeaderView::ResizeToContents);
    m_proposal->horizontalHeader()->setSectionResizeMode(Proposed, QHeaderView::ResizeToContents);
    dlgunits::place(m_proposal, f, 347, 23, 130, 76);

    // The spectrum is drawn over frequency: the plot's horizontal axis
    // carries Hz instead of time. The window places its frame; the frame,
    // not the window, hears what the plot tells its parent (a recoloured
    // channel is the spectrum's alone).
    m_spectrumFrame = new QWidget(this);
    m_spectrumFrame->hide();
    m_spectrum = new Plotix(m_spectrumFrame);
    m_spectrum->setObjectName(idName(IDC_TUNE_SPECTRUM));
    // Its menu's entries are for curves over time (their spectrum, the range
    // as a wave file): none fits levels over frequency.
    m_spectrum->setContextMenuPolicy(Qt::NoContextMenu);
    m_spectrumFrame->installEventFilter(this);
    m_spectrum->SetXUnits(CTunePage::tr("频率(Hz)"));
    m_spectrum->SetCurrentChannel(QStringLiteral("dB"), QStringLiteral("dB"), QString(), QString());
    m_spectrum->initial();
    m_spectrum->Clear();
}

bool CTunePage::eventFilter(QObject *watched, QEvent *e)
{
    // m_spectrumFrame is a QPointer, so once the frame is destroyed it compares as null and no
    // event matches. The plot sits in no layout and is sized by hand here; returning false lets
    // the frame handle its resize as well.
    if (watched == m_spectrumFrame && e->type() == QEvent::Resize) {
        m_spectrum->setGeometry(QRect(QPoint(0, 0), m_spectrumFrame->size()));
        m_spectrum->ShowScreanRect(QRect(QPoint(0, 0), m_spectrum->size()));
        m_spectrum->RefreshDisplay();
        return false;
    }
    return CTrialPage::eventFilter(watched, e);
}

void CTunePage::setBusy(bool busy)
{
    if (m_bBusy == busy)
        return;
    m_bBusy = busy;
    updateButtons();
    emit busyChanged(busy);
}

void CTunePage::updateButtons()
{
    // Cancel follows the assistant's own state and not m_bBusy, which also covers writes and an
    // open message box. A page without a mayStart hook may start whenever it is idle.
    const bool running = m_assistant && m_assistant->running();
    const bool mayStart = !m_hooks.mayStart || m_hooks.mayStart();
    m_btnStart->setEnabled(!m_bBusy && mayStart);
    m_btnCancel->setEnabled(running);
    // Apply needs a run that ended as Done, while Restore needs only the registers of a result:
    // after a cancelled run that lists registers, Restore can be enabled and Apply cannot.
    const bool proposal = m_bHaveResult && m_result.end == tune::TuneResult::End::Done && !m_result.registers.empty();
    m_btnApply->setEnabled(!m_bBusy && mayStart && proposal);
    m_btnRestore->setEnabled(!m_bBusy && mayStart && m_bHaveResult && !m_result.registers.empty());
}

void CTunePage::OnStart()
{
    // Tested again although updateButtons disables the button, because the method is public and
    // the hook's answer may have changed since the buttons were last updated.
    if (m_bBusy || (m_hooks.mayStart && !m_hooks.mayStart()))
        return;
    CLinkport *l = link();
    if (!l || l->GetConnectStatus() == 0 || l->GetCurrentUseMode() == 0) {
        AxMessageBox(this, noDriveText(), QString(), QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    tune::TuneOptions o;
    // Options are gathered before anything is cleared, so a refusal, which has already shown its
    // box, leaves the previous run's tables and result in place.
    if (!gatherOptions(o))
        return;
    // Made once and kept for later starts; connecting again at each start would deliver every
    // signal more than once, and OnRunDone would add double rows.
    if (!m_assistant) {
        m_assistant = new tune::TuneAssistant(l, this);
        connect(m_assistant, &tune::TuneAssistant::phase, this, &CTunePage::OnPhase);
        connect(m_assistant, &tune::TuneAssistant::runDone, this, &CTunePage::OnRunDone);
        connect(m_assistant, &tune::TuneAssistant::spectrum, this, &CTunePage::OnSpectrum);
        connect(m_assistant, &tune::TuneAssistant::finished, this, &CTunePage::OnFinished);
        connect(m_assistant, &tune::TuneAssistant::written, this, &CTunePage::OnWritten);
    }
    m_runs->setRowCount(0);
    m_proposal->setRowCount(0);
    m_bHaveResult = false;
    m_lblRatios->setText(CTunePage::tr("速度积分时间常数 = %1 / 速度比例增益，位置比例增益 = %2 × 速度比例增益")
                             .arg(o.ratios.integralProduct, 0, 'f', 0)
                             .arg(o.ratios.positionShare));
    if (!m_assistant->start(o)) {
        m_lblPhase->setText(CTunePage::tr("自动整定未能开始"));
        return;
    }
    m_lblPhase->setText(CTunePage::tr("开始…"));
    // Set only after start() has succeeded: a failed start leaves no busy flag to clear, and
    // updateButtons, called from here, reads running() to enable Cancel.
    setBusy(true);
}

void CTunePage::cancel()
{
    if (m_assistant && m_assistant->running())
        m_assistant->cancel();
}

// Unlike cancel(), this also tells the user. The page stays busy, because asking is not ending:
// OnFinished arrives once the assistant is through and makes it idle.
void CTunePage::OnCancel()
{
    if (!m_assistant || !m_assistant->running())
        return;
    m_assistant->cancel();
    m_lblPhase->setText(CTunePage::tr("正在取消：停止电机并恢复原值…"));
    m_btnCancel->setEnabled(false);
}

// The order of the tests matters: apply() begins the write, so it is called last, when the page is
// idle and an assistant exists. If it refuses, label and busy flag stay as they are; if it
// accepts, OnWritten ends the busy state.
void CTunePage::OnApply()
{
    if (m_bBusy || !m_assistant || !m_assistant->apply())
        return;
    m_lblPhase->setText(CTunePage::tr("正在写入建议值…"));
    setBusy(true);
}

void CTunePage::OnRestore()
{
    if (m_bBusy || !m_assistant || !m_assistant->restoreOriginals())
        return;
    m_lblPhase->setText(CTunePage::tr("正在恢复原值…"));
    setBusy(true);
}

void CTunePage::OnPhase(const QString &text) { m_lblPhase->setText(text); }

void CTunePage::OnRunDone(const tune::TuneRun &r)
{
    // OnStart emptied the table, so rows stand in the order the runs are reported. settling2 is in
    // seconds: 0.0423 shows as 42.3 ms, and a NaN stays NaN through the multiplication and shows
    // as the dash.
    const int row = m_runs->rowCount();
    m_runs->insertRow(row);
    setRow(m_runs, row,
           {QStringLiteral("%1 %2").arg(r.index).arg(kindText(r.kind)), QString::number(r.speedGainHz),
            figure(r.overshootPct, 1), figure(r.settling2 * 1000, 1), figure(r.peakErrorCounts, 0),
            peakText(r.peakHz, r.peakDb), tune::verdictText(r.verdict)},
           1);
    m_runs->item(row, Verdict)->setToolTip(tune::verdictText(r.verdict));
    m_runs->item(row, Gain)->setToolTip(CTunePage::tr("速度积分时间常数 %1，位置比例增益 %2")
                                            .arg(r.integralTime)
                                            .arg(r.positionGain));
    m_runs->scrollToBottom();
}

void CTunePage::OnSpectrum(const tune::TuneSpectrum &s)
{
    Plotix *p = spectrumPlot();
    if (!p)
        return;
    // Limited because CreateDrawBuffer below gets the count as 16 bits, where 65536 would wrap to
    // 0.
    const int points = int(std::min<std::size_t>(s.frequencyHz.size(), 65535));
    std::array<QString, 4> names;
    std::array<unsigned short, 4> types{};
    const std::size_t channels = std::min<std::size_t>(s.channels.size(), 4);
    for (std::size_t c = 0; c < channels; ++c) {
        names[c] = s.channels[c].name + QStringLiteral("(dB)");
        types[c] = 0x0200; // float values
    }
    // The levels' range: the quietest bins of a silent channel (-300 dB)
    // would flatten every curve, so the floor is held 80 dB under the top
    // (a level below it is drawn on it).
    double top = -300, bottom = 0;
    // The first bin is left out of the scaling but is still drawn by the loop further down, so a
    // high level there cannot stretch the axis.
    for (std::size_t c = 0; c < channels; ++c)
        for (int i = 1; i < points && std::size_t(i) < s.channels[c].levelDb.size(); ++i) {
            const double v = s.channels[c].levelDb[std::size_t(i)];
            if (std::isfinite(v)) {
                top = std::max(top, v);
                bottom = std::min(bottom, v);
            }
        }
    // Rounds up to a multiple of 10 dB and adds 10 of headroom. With a highest level of 23.4 and a
    // lowest of -300, top becomes 30 + 10 = 40 and bottom max(-300, -40) = -40; with a lowest of
    // -12, bottom stays -12.
    top = std::ceil(top / 10) * 10 + 10;
    bottom = std::max(bottom, top - 80);
    const double maxHz = points > 1 ? s.frequencyHz[std::size_t(points - 1)] : 0;

    p->SetSelectChannelType(types[0], types[1], types[2], types[3]);
    p->SetCurrentChannel(names[0], names[1], names[2], names[3]);
    // At least two points, so that an empty or one-bin spectrum still gives a buffer and an axis
    // of some length.
    p->CreateDrawBuffer(std::uint16_t(std::max(points, 2)));
    p->initial();
    p->SetXUnits(CTunePage::tr("频率(Hz)"));
    p->SetXRange(0, float(std::max(points, 2)), 2);
    // Samples are placed by bin index; this gives the axis its range in Hz, from 0 to the last
    // bin's frequency, which presumes evenly spaced bins.
    p->SetXRealRange(0, int(std::lround(maxHz)));
    p->SetRangeCHN1(float(bottom), float(top), 1);
    p->SetRangeCHN2(float(bottom), float(top));
    p->SetRangeCHN3(float(bottom), float(top));
    p->SetRangeCHN4(float(bottom), float(top));
    p->SetDisplayCHN1(channels > 0);
    p->SetDisplayCHN2(channels > 1);
    p->SetDisplayCHN3(channels > 2);
    p->SetDisplayCHN4(channels > 3);
    for (std::size_t c = 0; c < channels; ++c) {
        const std::vector<double> &levels = s.channels[c].levelDb;
        for (int i = 0; i < points && std::size_t(i) < levels.size(); ++i) {
            const double v = levels[std::size_t(i)];
            // A level the spectrum does not have stays a gap, never 0 dB.
            addValue(*p, c, i, std::isfinite(v) ? float(std::max(v, bottom)) : std::nanf(""));
        }
    }
    p->RefreshDisplay();
}

void CTunePage::OnFinished(const tune::TuneResult &result)
{
    // Stored before tellThenIdle, whose setBusy(false) runs updateButtons, which reads m_result to
    // decide on Apply and Restore.
    m_result = result;
    m_bHaveResult = true;
    showProposal(result);
    m_lblPhase->setText(summary(result));
    QStringList told;
    if (!result.motorStopped)
        told << CTunePage::tr("无法从本机停止电机，电机可能仍在转动！");
    if (!result.notRestored.empty()) {
        QStringList regs;
        for (std::uint16_t a : result.notRestored)
            regs << QString::number(a);
        told << CTunePage::tr("以下参数未能恢复原值：%1").arg(regs.join(CTunePage::tr("、")));
    }
    tellThenIdle(told.join(u'\n'));
}

void CTunePage::OnWritten(const tune::WriteOutcome &outcome)
{
    m_lblPhase->setText(outcome.ok ? CTunePage::tr("已写入 %1 个参数并读回").arg(outcome.written.size())
                                   : CTunePage::tr("写入未完成：%1").arg(outcome.text));
    QString told;
    if (!outcome.ok) {
        QStringList regs;
        for (std::uint16_t a : outcome.failed)
            regs << QString::number(a);
        // The two-argument arg() replaces both places in one pass, so a percent sequence inside
        // outcome.text is not taken for a place marker.
        told = regs.isEmpty() ? outcome.text
                              : CTunePage::tr("%1\n未能写入：%2").arg(outcome.text, regs.join(CTunePage::tr("、")));
    }
    tellThenIdle(told);
}

void CTunePage::tellThenIdle(const QString &text)
{
    // The page stays busy while its box is open: a window closed meanwhile
    // waits for the answer before it goes (it is released once not busy).
    if (!text.isEmpty()) {
        // The page can be deleted while the box is open. The QPointer then turns null, and
        // returning at once keeps setBusy from touching a destroyed object.
        const QPointer<CTunePage> self(this);
        AxMessageBox(this, text, QString(), QMessageBox::Ok, QMessageBox::Warning);
        if (!self)
            return;
    }
    setBusy(false);
}

void CTunePage::showProposal(const tune::TuneResult &result)
{
    m_proposal->setRowCount(0);
    // A proposal only stands when the run reached its end.
    const bool done = result.end == tune::TuneResult::End::Done;
    for (const tune::ProposedRegister &r : result.registers) {
        const int row = m_proposal->rowCount();
        m_proposal->insertRow(row);
        setRow(m_proposal, row,
               {QCoreApplication::translate("TuneDrive", r.name.toUtf8().constData()), QString::number(r.original),
                done ? QString::number(r.proposed) : kUnknown});
        m_proposal->item(row, Register)->setToolTip(CTunePage::tr("寄存器 %1").arg(r.address));
        if (done && r.proposed != r.original)
            m_proposal->item(row, Proposed)->setFont([f = font()]() mutable {
                f.setBold(true);
                return f;
            }());
    }
}

QString CTunePage::summary(const tune::TuneResult &r)
{
    QStringList parts;
    switch (r.end) {
    case tune::TuneResult::End::Done: parts << CTunePage::tr("完成"); break;
    case tune::TuneResult::End::Cancelled: parts << CTunePage::tr("已取消"); break;
    case tune::TuneResult::End::Failed: parts << CTunePage::tr("未完成：%1").arg(r.text); break;
    case tune::TuneResult::End::LinkLost: parts << CTunePage::tr("通信中断：%1").arg(r.text); break;
    case tune::TuneResult::End::Alarm: parts << CTunePage::tr("驱动器报警 AL-%1").arg(r.alarmCode); break;
    }
    if (r.end != tune::TuneResult::End::Done)
        parts << (r.notRestored.empty() ? CTunePage::tr("已恢复原值") : CTunePage::tr("部分参数未能恢复"));
    if (r.inertiaFound)
        parts << CTunePage::tr("惯量比 %1 (残差 %2%)")
                     .arg(r.inertia.loadRatio, 0, 'f', 2)
                     .arg(r.inertia.residualPct, 0, 'f', 1);
    for (const tune::NotchFound &n : r.notches)
        parts << CTunePage::tr("陷波器%1 %2 Hz").arg(n.number).arg(n.frequencyHz);
    // Both moves have to be valid, since the figures are only shown as a comparison. The
    // four-argument arg() fills the places in one pass; a percent sign followed by a space is no
    // place marker and stays as text.
    if (r.verified.valid && r.reference.valid)
        parts << CTunePage::tr("验证: 超调 %1% 调节 %2 ms (原增益 %3% %4 ms)")
                     .arg(figure(r.verified.overshootPct, 1), figure(r.verified.settling2 * 1000, 1),
                          figure(r.reference.overshootPct, 1), figure(r.reference.settling2 * 1000, 1));
    return parts.join(CTunePage::tr("；"));
}
