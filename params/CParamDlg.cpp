#include "params/CParamDlg.h"

// The window itself: its controls and their places, its events, its end.
// The list's rows (CParamDlgList.cpp), the transfers with the drive
// (CParamDlgTransfer.cpp), the save in the drive (CParamDlgSave.cpp) and the
// parameter files (CParamDlgFiles.cpp) have files of their own.

#include "params/CParamListCtrl.h"
#include "params/ParamDlgIds.h"
#include "params/ParamTable.h"

#include "ui/ControlId.h"
#include "ui/DialogSeam.h"
#include "ui/DialogUnits.h"
#include "ui/LinkState.h"
#include "ui/MainWnd.h"
#include "common/PostedMessage.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <utility>

using namespace paramdlg;

namespace {
struct ButtonDef {
    int id;
    const char *text; // translated as CParamDlg
    int x, y, w, h;
};
constexpr ButtonDef kButtons[] = {
    {IDC_READFILE, QT_TRANSLATE_NOOP("CParamDlg", "读取"), 2, 3, 76, 26},
    {IDC_SAVEFILE, QT_TRANSLATE_NOOP("CParamDlg", "另存"), 78, 3, 76, 26},
    {IDC_UPLOAD, QT_TRANSLATE_NOOP("CParamDlg", "上传"), 154, 3, 76, 26},
    {IDC_DOWNLOAD, QT_TRANSLATE_NOOP("CParamDlg", "下发"), 230, 3, 76, 26},
    {IDC_DOWNLOADEACH, QT_TRANSLATE_NOOP("CParamDlg", "逐个下发"), 306, 3, 76, 26},
    {IDC_SAVE, QT_TRANSLATE_NOOP("CParamDlg", "保存"), 382, 3, 76, 26},
    {IDC_SHOWALL, QT_TRANSLATE_NOOP("CParamDlg", "全部参数"), 587, 44, 52, 16},
    {IDC_SHOWCOMMON, QT_TRANSLATE_NOOP("CParamDlg", "常规参数"), 587, 65, 52, 16},
    {IDC_FACTORY, QT_TRANSLATE_NOOP("CParamDlg", "出厂比较"), 587, 100, 52, 16},
    {IDC_FACTORYRESET, QT_TRANSLATE_NOOP("CParamDlg", "恢复出厂"), 587, 121, 52, 16},
};
// The buttons that use the link or change the values: held while the
// one-by-one download or the save poll runs. The two filters are among them:
// a refill during the save poll would drop the ticks the save is about to
// write to the database.
constexpr int kLinkButtons[] = {IDC_UPLOAD,   IDC_DOWNLOAD, IDC_DOWNLOADEACH, IDC_SAVE,
                                IDC_READFILE, IDC_SHOWALL,  IDC_SHOWCOMMON,   IDC_FACTORYRESET};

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
    setWindowTitle(tr("参数管理"));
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
        auto *pb = new QPushButton(tr(b.text), this);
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
    // Made smaller, the window still shows every button: the top row whole
    // and the four on the right inside their group, above the progress bar
    // (OnSize: the last ends 195 pixels down, the group 35 above the bottom).
    int right = 0;
    for (QPushButton *pb : std::as_const(m_buttons))
        if (pb->geometry().top() < m_group->geometry().top())
            right = std::max(right, pb->geometry().right() + 1);
    setMinimumSize(right + 5, 240);

    connect(m_buttons[IDC_READFILE], &QPushButton::clicked, this, &CParamDlg::OnReadFile);
    connect(m_buttons[IDC_SAVEFILE], &QPushButton::clicked, this, &CParamDlg::OnSaveFile);
    connect(m_buttons[IDC_UPLOAD], &QPushButton::clicked, this, &CParamDlg::OnUpload);
    connect(m_buttons[IDC_DOWNLOAD], &QPushButton::clicked, this, &CParamDlg::OnDownload);
    connect(m_buttons[IDC_SAVE], &QPushButton::clicked, this, &CParamDlg::OnSaveToDrive);
    connect(m_buttons[IDC_SHOWALL], &QPushButton::clicked, this, &CParamDlg::OnShowAll);
    connect(m_buttons[IDC_SHOWCOMMON], &QPushButton::clicked, this, &CParamDlg::OnShowCommon);
    connect(m_buttons[IDC_DOWNLOADEACH], &QPushButton::clicked, this, &CParamDlg::OnDownloadEach);
    m_buttons[IDC_FACTORY]->setCheckable(true);
    m_buttons[IDC_FACTORY]->setToolTip(tr("标出驱动器中与出厂值（数据库的默认值）不同的参数"));
    m_buttons[IDC_FACTORYRESET]->setToolTip(tr("把选中的行（Ctrl、Shift 可多选）写回出厂值"));
    connect(m_buttons[IDC_FACTORY], &QPushButton::toggled, this, &CParamDlg::OnFactoryCompare);
    connect(m_buttons[IDC_FACTORYRESET], &QPushButton::clicked, this, &CParamDlg::OnFactoryReset);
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
    const paramtable::TableRead read = paramtable::LoadParamTable(g_strModel, m_slots);
    if (read.count)
        g_nParamCount = *read.count;
    for (const QString &message : read.messages)
        AxMessageBox(this, message);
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
    m_buttons[IDC_FACTORY]->setGeometry(r - 100, t + 140, 90, 25);
    m_buttons[IDC_FACTORYRESET]->setGeometry(r - 100, t + 170, 90, 25);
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
