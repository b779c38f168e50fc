#include "params/CParamDlg.h"

#include "params/CParamListCtrl.h"
#include "params/ParamDlgIds.h"
#include "params/ParamFile.h"
#include "params/ParamTable.h"
#include "params/RegisterBlocks.h"

#include "app/ui/ControlId.h"
#include "app/ui/DecimalText.h"
#include "app/ui/DialogSeam.h"
#include "app/ui/DialogUnits.h"
#include "app/ui/LinkState.h"
#include "app/ui/MainWnd.h"
#include "common/DriveCommands.h"
#include "common/PostedMessage.h"
#include "linkport/CLinkport.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

using namespace paramdlg;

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

QString CParamDlg::markTip(int address) const
{
    return m_drive.IsMarked(address)
               ? QStringLiteral("驱动器中的值: %1").arg(m_drive.DriveValue(address))
               : QString();
}

void CParamDlg::ShowMarks()
{
    for (int r = 0; r < m_list->GetItemCount(); ++r)
        m_list->SetRowMark(r, markTip(DecimalToInt(m_list->GetItemText(r, 0))));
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
                        QString::number(m_slots.m_nValue[a]),
                        QStringLiteral("%1 ~ %2").arg(m_slots.m_nMin[a]).arg(m_slots.m_nMax[a]),
                        m_slots.m_strDefault[a], m_slots.m_strUnit[a], m_slots.m_strRemark[a]},
                       (m_slots.m_nAttr[a] & 1u) != 0);
        if (m_drive.IsMarked(a))
            m_list->SetRowMark(i, markTip(a));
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
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const paramblocks::Block &b = blocks[k];
        std::vector<std::uint8_t> reply;
        try {
            CLinkport *l = link();
            if (!l)
                throw CLinkError(LinkErrorKind::PortClosed, "no link");
            reply = l->BatchRead(deviceAddress(), std::uint16_t(b.start), std::uint16_t(b.count));
        } catch (const std::exception &) {
            AxMessageBox(this, QStringLiteral("读取参数过程中出错!可能是数据丢失或通信出现故障!"),
                         kCommFault, QMessageBox::Ok, QMessageBox::Warning);
            return;
        }
        const int taken = paramblocks::TakeReply(reply, b.start, b.count, m_slots.m_nValue);
        for (int a = b.start; a < b.start + taken; ++a)
            m_drive.Took(a, m_slots.m_nValue[a]);
        m_progress->setValue(int(k) + 1);
    }
    FillList(0, paramCount() - 1, false);
}

void CParamDlg::OnDownload()
{
    const auto blocks = paramblocks::Blocks(paramCount());
    m_progress->setRange(0, int(blocks.size()));
    m_progress->setValue(0);
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const paramblocks::Block &b = blocks[k];
        int result = 0;
        try {
            CLinkport *l = link();
            if (!l)
                throw CLinkError(LinkErrorKind::PortClosed, "no link");
            result = l->BatchWrite(deviceAddress(), std::uint16_t(b.start), std::uint16_t(b.count),
                                   paramblocks::BlockBytes(m_slots.m_nValue, b.start, b.count));
        } catch (const std::exception &) {
            ShowMarks();
            AxMessageBox(this, QStringLiteral("下传参数过程中出错!可能是数据丢失或通信出现故障!"),
                         kCommFault, QMessageBox::Ok, QMessageBox::Warning);
            return;
        }
        if (result == -1) {
            AxMessageBox(this, QStringLiteral("下发参数到伺服驱动器中出错！"), QStringLiteral("传输出错"));
            continue;
        }
        // The drive took the block: it holds these values now.
        for (int a = b.start; a < b.start + b.count; ++a)
            m_drive.Took(a, m_slots.m_nValue[a]);
        m_progress->setValue(int(k) + 1);
    }
    ShowMarks();
}

void CParamDlg::OnDownloadEach()
{
    if (isBusy())
        return; // one run at a time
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

// "寄存器 a" or "寄存器 a~b".
static QString registerRange(int first, int last)
{
    return first == last ? QStringLiteral("寄存器 %1").arg(first)
                         : QStringLiteral("寄存器 %1~%2").arg(first).arg(last);
}

void CParamDlg::ReportDownloadEachFailure(const CDownloadEachWorker::Failure &f)
{
    // The bar stays where the run stopped; the box tells what landed.
    QString text = QStringLiteral("逐个下发在寄存器 %1 处中止：%2。\n").arg(f.reg).arg(f.cause);
    if (f.reg > 1)
        text += registerRange(1, f.reg - 1) + QStringLiteral(" 已写入，");
    text += registerRange(f.reg, f.last) + QStringLiteral(" 未写入。");
    AxMessageBox(this, text, f.refused ? QStringLiteral("传输出错") : kCommFault, QMessageBox::Ok,
                 QMessageBox::Warning);
}

void CParamDlg::OnSaveToDrive()
{
    if (isBusy())
        return;
    if (CLinkport *l = link())
        l->WriteValue(deviceAddress(), kSaveCommandReg, DRIVE_SAVE_WORD);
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
        m_list->SetItemText(row, column, QString::number(m_slots.m_nValue[address]));
        return;
    }
    if (CLinkport *l = link()) {
        l->WriteValue(deviceAddress(), std::uint16_t(address), static_cast<std::int16_t>(v));
        m_slots.m_nValue[address] = l->ReadValue(deviceAddress(), std::uint16_t(address));
        m_drive.Took(address, m_slots.m_nValue[address]); // read back: what the drive holds
    } else {
        m_slots.m_nValue[address] = -1; // what a failed read gives
        m_drive.Remark(address, m_slots.m_nValue[address]);
    }
    m_list->SetItemText(row, column, QString::number(m_slots.m_nValue[address]));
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
    if (!paramfile::Load(path, paramCount(), m_slots.m_nValue, &error, &skipped)) {
        AxMessageBox(this, QStringLiteral("无法读取参数文件 %1：%2").arg(path, error),
                     QStringLiteral("读参数"), QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    m_drive.MarkDiffering(m_slots.m_nValue, paramCount());
    FillList(0, 127, false);
    QString text = QStringLiteral("读取参数列表完毕!");
    if (skipped.count > 0)
        text += u'\n' + skippedLinesText(skipped);
    AxMessageBox(this, text, QStringLiteral("读参数"));
}

void CParamDlg::OnSaveFile()
{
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
        if (const auto failed = m_worker.failure())
            ReportDownloadEachFailure(*failed);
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
