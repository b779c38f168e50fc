#include "params/CParamDlg.h"

#include "params/CParamListCtrl.h"
#include "params/ParamDlgIds.h"
#include "params/ParamFile.h"
#include "params/ParamTable.h"
#include "params/RegisterBlocks.h"
#include "params/TransferText.h"

#include "ui/ControlId.h"
#include "ui/DecimalText.h"
#include "ui/DialogSeam.h"
#include "ui/DialogUnits.h"
#include "ui/LinkFailureText.h"
#include "ui/LinkState.h"
#include "ui/MainWnd.h"
#include "common/DriveCommands.h"
#include "common/PostedMessage.h"
#include "linkport/CLinkport.h"
#include "linkport/LinkRetry.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

using namespace paramdlg;
using transfertext::registerRange;

namespace {
constexpr int kSaveCommandReg = 500;
constexpr int kSaveAttempts = 10;
constexpr int kSavePollMs = 100;

const QString kCommFault = QStringLiteral("通信故障");
const QString kFileFilter = QStringLiteral("Para Files(*.para);;All Files(*.*)");

struct ButtonDef {
    int id;
    const char16_t *text;
    int x, y, w, h;
};
constexpr ButtonDef kButtons[] = {
    {IDC_READFILE, u"读取", 2, 3, 76, 26},       {IDC_SAVEFILE, u"另存", 78, 3, 76, 26},
    {IDC_UPLOAD, u"上传", 154, 3, 76, 26},       {IDC_DOWNLOAD, u"下发", 230, 3, 76, 26},
    {IDC_DOWNLOADEACH, u"逐个下发", 306, 3, 76, 26}, {IDC_SAVE, u"保存", 382, 3, 76, 26},
    {IDC_SHOWALL, u"全部参数", 587, 44, 52, 16}, {IDC_SHOWCOMMON, u"常规参数", 587, 65, 52, 16},
};
// The buttons that use the link or change the values: held while the
// one-by-one download or the save poll runs.
constexpr int kLinkButtons[] = {IDC_UPLOAD, IDC_DOWNLOAD, IDC_DOWNLOADEACH, IDC_SAVE, IDC_READFILE};

bool isEnterKey(const QEvent *e)
{
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride)
        return false;
    const int key = static_cast<const QKeyEvent *>(e)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
} // namespace

CParamDlg::CParamDlg(QWidget *view) : CChildDialog(view)
{
    setObjectName(idName(IDD_PARAMS));
    setWindowTitle(QString());
    setFont(dlgunits::templateFont());
    createControls();
    m_saveTimer.setSingleShot(true);
    connect(&m_saveTimer, &QTimer::timeout, this, &CParamDlg::OnSavePollTick);
    // Enter is swallowed before any control of the window sees it.
    qApp->installEventFilter(this);
    OnInitDialog();
}

CParamDlg::~CParamDlg()
{
    qApp->removeEventFilter(this);
    m_worker.join(); // before the slots and the window go
}

QSize CParamDlg::sizeHint() const { return dlgunits::toPixels(font(), QSize(648, 336)); }

void CParamDlg::createControls()
{
    const QFont f = font();
    resize(sizeHint());
    for (const ButtonDef &b : kButtons) {
        auto *pb = new QPushButton(QString::fromUtf16(b.text), this);
        pb->setObjectName(idName(b.id));
        pb->setAutoDefault(false);
        dlgunits::place(pb, f, b.x, b.y, b.w, b.h);
        m_buttons.insert(b.id, pb);
    }
    m_group = new QGroupBox(this);
    m_group->setObjectName(idName(IDC_GROUP));
    dlgunits::place(m_group, f, 583, 27, 62, 287);
    m_group->lower(); // its two buttons lie on it
    m_list = new CParamListCtrl(this);
    dlgunits::place(m_list, f, 2, 31, 578, 287);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(idName(IDC_PROGRESS));
    m_progress->setTextVisible(false);
    dlgunits::place(m_progress, f, 2, 322, 643, 11);

    connect(m_buttons[IDC_READFILE], &QPushButton::clicked, this, &CParamDlg::OnReadFile);
    connect(m_buttons[IDC_SAVEFILE], &QPushButton::clicked, this, &CParamDlg::OnSaveFile);
    connect(m_buttons[IDC_UPLOAD], &QPushButton::clicked, this, &CParamDlg::OnUpload);
    connect(m_buttons[IDC_DOWNLOAD], &QPushButton::clicked, this, &CParamDlg::OnDownload);
    connect(m_buttons[IDC_SAVE], &QPushButton::clicked, this, &CParamDlg::OnSaveToDrive);
    connect(m_buttons[IDC_SHOWALL], &QPushButton::clicked, this, &CParamDlg::OnShowAll);
    connect(m_buttons[IDC_SHOWCOMMON], &QPushButton::clicked, this, &CParamDlg::OnShowCommon);
    connect(m_buttons[IDC_DOWNLOADEACH], &QPushButton::clicked, this, &CParamDlg::OnDownloadEach);
}

void CParamDlg::OnInitDialog()
{
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    QFont listFont = dlgunits::templateFont();
    listFont.setPixelSize(13); // "MS Sans Serif", cell height 16
    listFont.setWeight(QFont::Normal);
    m_list->setFont(listFont);
    m_list->SetupColumns();
    paramtable::LoadParamTable(this, g_strModel, m_slots, g_nParamCount);
    OnUpload();
}

int CParamDlg::paramCount() const { return std::min<int>(g_nParamCount, kParamSlotCount); }

CLinkport *CParamDlg::link() const { return m_pMainWnd ? m_pMainWnd->m_pLinkport : nullptr; }

bool CParamDlg::isBusy() const { return m_bDownloading || m_bSaving; }

void CParamDlg::UpdateLinkButtons()
{
    for (int id : kLinkButtons)
        m_buttons[id]->setEnabled(!isBusy());
    m_list->setEditingEnabled(!isBusy());
}

QString CParamDlg::valueText(int address) const
{
    return m_states.IsUnknown(address) ? QStringLiteral("?") : QString::number(m_slots.m_nValue[address]);
}

QString CParamDlg::markTip(int address) const
{
    QStringList tips;
    if (m_states.IsUnknown(address))
        tips << QStringLiteral("参数值未知：") + m_states.Reason(address);
    if (m_states.IsOutOfRange(address))
        tips << QStringLiteral("超出范围 %1 ~ %2").arg(m_slots.m_nMin[address]).arg(m_slots.m_nMax[address]);
    if (m_drive.IsMarked(address))
        tips << QStringLiteral("驱动器中的值: %1").arg(m_drive.DriveValue(address));
    return tips.join(u'\n');
}

void CParamDlg::ShowMarks()
{
    for (int r = 0; r < m_list->GetItemCount(); ++r) {
        const int a = DecimalToInt(m_list->GetItemText(r, 0));
        m_list->SetItemText(r, CParamListCtrl::kValueColumn, valueText(a));
        m_list->SetRowMark(r, markTip(a));
    }
}

bool CParamDlg::RefuseUnknown(int first, int last, const QString &what, const QString &caption)
{
    const std::vector<int> unknown = m_states.UnknownAmong(first, last);
    if (unknown.empty())
        return false;
    AxMessageBox(this,
                 QStringLiteral("以下参数的值未知，不能%1！请先上传，读回驱动器中的值。\n").arg(what)
                     + transfertext::nameList(m_slots, unknown),
                 caption, QMessageBox::Ok, QMessageBox::Warning);
    return true;
}

void CParamDlg::FillList(int first, int last, bool commonOnly)
{
    first = std::max(first, 0);
    last = std::min(last, kParamSlotCount - 1);
    std::vector<int> listed;
    for (int a = first; a <= last; ++a) {
        if (commonOnly && !(m_slots.m_nAttr[a] & 1u))
            continue;
        m_slots.m_strName[a] = m_slots.m_strName[a].trimmed();
        if (!m_slots.m_strName[a].isEmpty())
            listed.push_back(a);
    }
    m_list->setUpdatesEnabled(false);
    m_list->DeleteAllItems();
    m_list->setRowCount(int(listed.size())); // all rows at once, then their cells
    for (int i = 0; i < int(listed.size()); ++i) {
        const int a = listed[std::size_t(i)];
        m_list->SetRow(i,
                       {QString::number(a), m_slots.m_strPN[a], m_slots.m_strName[a],
                        valueText(a),
                        QStringLiteral("%1 ~ %2").arg(m_slots.m_nMin[a]).arg(m_slots.m_nMax[a]),
                        m_slots.m_strDefault[a], m_slots.m_strUnit[a], m_slots.m_strRemark[a]},
                       (m_slots.m_nAttr[a] & 1u) != 0);
        if (const QString tip = markTip(a); !tip.isEmpty())
            m_list->SetRowMark(i, tip);
    }
    m_list->setUpdatesEnabled(true);
}

void CParamDlg::OnShowAll() { FillList(0, paramCount() - 1, false); }

void CParamDlg::OnShowCommon() { FillList(0, 127, true); }

void CParamDlg::OnUpload()
{
    const auto blocks = paramblocks::Blocks(paramCount());
    m_progress->setRange(0, int(blocks.size()));
    m_progress->setValue(0);
    QStringList failures; // one line per block that did not come in
    QString lastCause;
    int failedInARow = 0;
    bool portGone = false;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const paramblocks::Block &b = blocks[k];
        const int last = b.start + b.count - 1;
        // A port that is gone, or a drive that has not answered two blocks
        // in a row: the rest is not asked for.
        if (portGone || failedInARow >= 2) {
            failures << registerRange(b.start, paramCount() - 1) + QStringLiteral(" 未读取。");
            for (int a = b.start; a < paramCount(); ++a)
                m_states.ReadFailed(a, QStringLiteral("未能从驱动器读取：") + lastCause);
            break;
        }
        std::vector<std::uint8_t> reply;
        CLinkport *l = link();
        try {
            if (!l)
                throw CLinkError(LinkErrorKind::PortClosed, "no link");
            reply = linkretry::batchRead(*l, deviceAddress(), std::uint16_t(b.start), std::uint16_t(b.count));
        } catch (const CLinkError &e) {
            lastCause = linkfailure::causeText(e, l);
            failures << registerRange(b.start, last) + QStringLiteral(" 未能读取：") + lastCause;
            for (int a = b.start; a <= last; ++a)
                m_states.ReadFailed(a, QStringLiteral("未能从驱动器读取：") + lastCause);
            portGone = e.kind() == LinkErrorKind::PortClosed || e.kind() == LinkErrorKind::Io;
            ++failedInARow;
            continue;
        }
        failedInARow = 0;
        const int taken = paramblocks::TakeReply(reply, b.start, b.count, m_slots.m_nValue);
        for (int a = b.start; a < b.start + taken; ++a) {
            m_drive.Took(a, m_slots.m_nValue[a]);
            m_states.Read(a);
        }
        m_progress->setValue(int(k) + 1);
    }
    // The list shows what came in; a block that did not keeps its values,
    // and a value never read shows as unknown.
    FillList(0, paramCount() - 1, false);
    if (failures.isEmpty())
        return;
    QString text = QStringLiteral("读取参数过程中出错!可能是数据丢失或通信出现故障!\n") + failures.join(u'\n');
    if (!m_states.UnknownAmong(0, paramCount() - 1).empty())
        text += QStringLiteral("\n值未知的参数显示为 ?。");
    AxMessageBox(this, text, kCommFault, QMessageBox::Ok, QMessageBox::Warning);
}

void CParamDlg::OnDownload()
{
    if (RefuseUnknown(0, paramCount() - 1, QStringLiteral("下发"), QStringLiteral("下发参数")))
        return;
    const auto blocks = paramblocks::Blocks(paramCount());
    m_progress->setRange(0, int(blocks.size()));
    m_progress->setValue(0);
    QStringList refused; // the blocks the drive would not take, with the reason
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const paramblocks::Block &b = blocks[k];
        CLinkport *l = link();
        try {
            if (!l)
                throw CLinkError(LinkErrorKind::PortClosed, "no link");
            linkretry::writeRegisters(*l, deviceAddress(), std::uint16_t(b.start), std::uint16_t(b.count),
                                      paramblocks::BlockBytes(m_slots.m_nValue, b.start, b.count));
        } catch (const CLinkError &e) {
            const QString cause = linkfailure::causeText(e, l);
            if (e.kind() == LinkErrorKind::Exception) {
                // The drive answered: the line works, the next block goes.
                refused << transfertext::refusedBlock(m_slots, b.start, b.count, cause);
                continue;
            }
            ShowMarks();
            QStringList lines{QStringLiteral("下传参数过程中出错!可能是数据丢失或通信出现故障!"),
                              registerRange(b.start, b.start + b.count - 1) + QStringLiteral(" 未确认写入：") + cause};
            if (const int next = b.start + b.count; next < paramCount())
                lines << registerRange(next, paramCount() - 1) + QStringLiteral(" 未发送。");
            lines << refused;
            AxMessageBox(this, lines.join(u'\n'), kCommFault, QMessageBox::Ok, QMessageBox::Warning);
            return;
        }
        // The drive took the block: it holds these values now.
        for (int a = b.start; a < b.start + b.count; ++a)
            m_drive.Took(a, m_slots.m_nValue[a]);
        m_progress->setValue(int(k) + 1);
    }
    ShowMarks();
    if (!refused.isEmpty())
        AxMessageBox(this, QStringLiteral("下发参数到伺服驱动器中出错！\n") + refused.join(u'\n'),
                     QStringLiteral("传输出错"));
}

void CParamDlg::OnDownloadEach()
{
    if (isBusy())
        return; // one run at a time
    if (RefuseUnknown(1, paramCount() - 1, QStringLiteral("下发"), QStringLiteral("下发参数")))
        return;
    const int n = paramCount();
    std::vector<std::int16_t> values(std::size_t(std::max(n, 0)));
    for (int a = 0; a < n; ++a)
        values[std::size_t(a)] = static_cast<std::int16_t>(m_slots.m_nValue[a]);
    m_progress->setRange(1, std::max(n, 1));
    m_progress->setValue(1);
    if (!m_worker.start(link(), deviceAddress(), std::move(values), this))
        return;
    m_bDownloading = true;
    UpdateLinkButtons();
}

void CParamDlg::ReportDownloadEach()
{
    const auto failed = m_worker.failure();
    const auto refusals = m_worker.refusals();
    if (!failed && refusals.empty())
        return;
    // One box for the run: the bar stays where a link failure stopped it.
    AxMessageBox(this, transfertext::downloadEachReport(m_slots, failed, refusals),
                 failed ? kCommFault : QStringLiteral("传输出错"), QMessageBox::Ok, QMessageBox::Warning);
}

void CParamDlg::OnSaveToDrive()
{
    if (isBusy())
        return;
    if (CLinkport *l = link())
        try {
            linkretry::writeCommand(*l, deviceAddress(), kSaveCommandReg, DRIVE_SAVE_WORD);
        } catch (const CLinkError &) {
            // The status poll tells whether the drive saved.
        }
    m_nSaveStatusReg = isKtaFamily(g_strModel) ? 500 : 200;
    m_nSaveAttempt = 0;
    m_bSaving = true;
    UpdateLinkButtons();
    m_saveTimer.start(kSavePollMs);
}

void CParamDlg::OnSavePollTick()
{
    CLinkport *l = link();
    std::int16_t status = -1;
    if (l) {
        l->ReadValue(deviceAddress(), 200);
        status = l->ReadValue(deviceAddress(), std::uint16_t(m_nSaveStatusReg));
    }
    ++m_nSaveAttempt;
    if (status == 0)
        FinishSave(true);
    else if (m_nSaveAttempt >= kSaveAttempts)
        FinishSave(false);
    else
        m_saveTimer.start(kSavePollMs);
}

void CParamDlg::FinishSave(bool saved)
{
    m_bSaving = false;
    UpdateLinkButtons();
    AxMessageBox(this, saved ? QStringLiteral("保存参数  成功!") : QStringLiteral("保存参数  失败!"),
                 QStringLiteral("保存参数"));
    SaveAttributes();
}

void CParamDlg::SaveAttributes()
{
    QList<paramtable::ListedRow> rows;
    for (int r = 0; r < m_list->GetItemCount(); ++r)
        rows.append({m_list->GetItemText(r, 0), m_list->GetCheck(r)});
    paramtable::SaveAttributes(this, g_strModel, m_slots, rows);
}

void CParamDlg::OnParamEdited(std::uintptr_t p, std::int32_t v)
{
    const int address = CParamListCtrl::EditedAddress(p);
    const int row = CParamListCtrl::EditedRow(p);
    const int column = CParamListCtrl::EditedColumn(p);
    if (address >= kParamSlotCount)
        return;
    if (isBusy()) {
        // Not sent while another transfer uses the link: the cell shows the
        // value the window holds again.
        m_list->SetItemText(row, column, valueText(address));
        return;
    }
    CLinkport *l = link();
    try {
        if (!l)
            throw CLinkError(LinkErrorKind::PortClosed, "no link");
        try {
            linkretry::writeValue(*l, deviceAddress(), std::uint16_t(address), static_cast<std::int16_t>(v));
        } catch (const CLinkError &) {
            // Refused, or its reply lost: the read-back tells what the drive holds.
        }
        m_slots.m_nValue[address] = linkretry::readValue(*l, deviceAddress(), std::uint16_t(address));
        m_drive.Took(address, m_slots.m_nValue[address]); // read back: what the drive holds
        m_states.Read(address);
    } catch (const CLinkError &e) {
        // The drive may hold the old value or the typed one: the window
        // holds neither, and shows it unknown until a read says.
        m_states.SetUnknown(address, QStringLiteral("未能从驱动器读回：") + linkfailure::causeText(e, l));
        m_drive.Forget(address);
    }
    m_list->SetItemText(row, column, valueText(address));
    m_list->SetRowMark(row, markTip(address));
}

// The parameter file dialog of 读取 and 另存.
static QString chooseParamFile(QWidget *parent, FileDialogRequest::Mode mode, const QString &title)
{
    FileDialogRequest req;
    req.parent = parent;
    req.mode = mode;
    req.title = title;
    req.filter = kFileFilter;
    req.defaultSuffix = QStringLiteral("para");
    return AxFileDialog(req);
}

// "已跳过无法识别的行: 3, 7-9": runs of line numbers as ranges, the first
// few of them, and the count of them all when there are more.
static QString skippedLinesText(const paramfile::Unrecognised &skipped)
{
    constexpr int kShownRuns = 10;
    QStringList runs;
    const QList<qint64> &l = skipped.lines;
    qsizetype i = 0;
    while (i < l.size() && runs.size() < kShownRuns) {
        qsizetype j = i;
        while (j + 1 < l.size() && l[j + 1] == l[j] + 1)
            ++j;
        runs << (j == i ? QString::number(l[i]) : QStringLiteral("%1-%2").arg(l[i]).arg(l[j]));
        i = j + 1;
    }
    QString text = QStringLiteral("已跳过无法识别的行: ") + runs.join(QStringLiteral(", "));
    if (i < l.size() || skipped.count > l.size())
        text += QStringLiteral(" 等，共 %1 行").arg(skipped.count);
    return text;
}

void CParamDlg::OnReadFile()
{
    const QString path = chooseParamFile(this, FileDialogRequest::Open, QStringLiteral("读取参数列表"));
    if (path.isEmpty())
        return;
    QString error;
    paramfile::Unrecognised skipped;
    paramfile::Addresses applied{};
    if (!paramfile::Load(path, paramCount(), m_slots.m_nValue, &error, &skipped, &applied)) {
        AxMessageBox(this, QStringLiteral("无法读取参数文件 %1：%2").arg(path, error),
                     QStringLiteral("读参数"), QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    for (int a = 0; a < paramCount(); ++a)
        if (applied[std::size_t(a)])
            m_states.Loaded(a, transfertext::outsideRange(m_slots, a, m_slots.m_nValue[a]));
    m_drive.MarkDiffering(m_slots.m_nValue, paramCount());
    FillList(0, 127, false);
    QString text = QStringLiteral("读取参数列表完毕!");
    if (skipped.count > 0)
        text += u'\n' + skippedLinesText(skipped);
    AxMessageBox(this, text, QStringLiteral("读参数"));
}

void CParamDlg::OnSaveFile()
{
    if (RefuseUnknown(0, paramCount() - 1, QStringLiteral("另存"), QStringLiteral("另存参数")))
        return;
    const QString path = chooseParamFile(this, FileDialogRequest::Save, QStringLiteral("另存参数"));
    if (path.isEmpty())
        return;
    QString error;
    if (!paramfile::Save(path, m_slots.m_nValue, paramCount(), &error))
        AxMessageBox(this,
                     QStringLiteral("参数文件 %1 未能保存，原有文件保持不变：%2").arg(path, error),
                     QStringLiteral("另存参数"), QMessageBox::Ok, QMessageBox::Warning);
}

bool CParamDlg::event(QEvent *e)
{
    switch (CPostedMessage::messageOf(e)) {
    case WM_PARAM_EDITED: {
        const auto *m = static_cast<const CPostedMessage *>(e);
        OnParamEdited(m->wParam(), static_cast<std::int32_t>(m->lParam()));
        return true;
    }
    case WM_DOWNLOAD_PROGRESS: {
        const auto *m = static_cast<const CPostedMessage *>(e);
        const int position = int(m->wParam());
        m_progress->setValue(position);
        // The values cannot change while the download runs (the list and
        // the buttons that change them are held): the slot is what was sent.
        const int a = position - 1;
        if (m->lParam() == 1 && a >= 0 && a < kParamSlotCount)
            m_drive.Took(a, m_slots.m_nValue[a]);
        return true;
    }
    case WM_DOWNLOAD_DONE:
        m_bDownloading = false;
        UpdateLinkButtons();
        ShowMarks();
        ReportDownloadEach();
        return true;
    default:
        return CChildDialog::event(e);
    }
}

bool CParamDlg::eventFilter(QObject *watched, QEvent *e)
{
    if (isEnterKey(e) && watched->isWidgetType()
        && (watched == this || isAncestorOf(static_cast<QWidget *>(watched))))
        return true;
    return CChildDialog::eventFilter(watched, e);
}

void CParamDlg::resizeEvent(QResizeEvent *e)
{
    CChildDialog::resizeEvent(e);
    // The template's positions hold until the window is first resized.
    if (m_bShown)
        OnSize();
}

void CParamDlg::OnSize()
{
    const QRect c = rect();
    const int l = c.left(), t = c.top(), r = c.right() + 1, b = c.bottom() + 1;
    const int w = r - l, h = b - t;
    m_list->setGeometry(l + 5, t + 45, w - 110, h - 70);
    m_progress->setGeometry(l + 5, b - 20, w - 110, 15);
    m_group->setGeometry(r - 105, t + 40, 100, h - 75);
    m_buttons[IDC_SHOWALL]->setGeometry(r - 100, t + 60, 90, 25);
    m_buttons[IDC_SHOWCOMMON]->setGeometry(r - 100, t + 90, 90, 25);
}

void CParamDlg::showEvent(QShowEvent *e)
{
    CChildDialog::showEvent(e);
    if (!m_bShown) {
        m_bShown = true;
        if (QMdiSubWindow *sw = subWindow())
            sw->move(20, 100);
    }
}

void CParamDlg::onCloseBox()
{
    if (m_bSaving) {
        // Closed while the drive saves: no more waiting, but the ticked
        // flags are stored as the user asked.
        m_saveTimer.stop();
        m_bSaving = false;
        SaveAttributes();
    }
    stopWorkers();
}

void CParamDlg::stopWorkers()
{
    m_worker.stop();
    m_saveTimer.stop(); // the program ends: the save poll ends with it
    m_bSaving = false;
}

bool CParamDlg::canRelease() const { return !m_worker.isRunning(); }
