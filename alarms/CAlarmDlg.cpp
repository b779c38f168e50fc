#include "alarms/CAlarmDlg.h"

#include "alarms/AlarmDlgIds.h"
#include "alarms/AlarmLookup.h"
#include "alarms/AlarmRegisters.h"
#include "ui/ControlId.h"
#include "ui/DialogSeam.h"
#include "ui/DialogUnits.h"
#include "ui/LinkFailureText.h"
#include "ui/LinkState.h"
#include "ui/MainWnd.h"
#include "common/DriveCommands.h"
#include "linkport/CLinkport.h"
#include "params/DriveDatabase.h"

#include <QHeaderView>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>

using namespace alarmdlg;

namespace {
const QString kConnectionError = QStringLiteral("Connection error:");

struct Column {
    const char16_t *heading;
    int width; // pixels
};
constexpr Column kColumns[] = {{u"编号", 100}, {u"报警名称", 300}, {u"原因", 400}};

// The list's own font: 16 pixels high, normal weight, a sans-serif face.
QFont listFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("WenQuanYi Micro Hei"),
                   QStringLiteral("DejaVu Sans")});
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(16);
    f.setWeight(QFont::Normal);
    return f;
}
} // namespace

CAlarmDlg::CAlarmDlg(QWidget *view) : CChildDialog(view)
{
    setObjectName(idName(IDD_ALARMS));
    setWindowTitle(QStringLiteral("警报"));
    setFont(dlgunits::templateFont());
    createControls();
    OnInitDialog();
}

void CAlarmDlg::createControls()
{
    const QFont f = font();
    setFixedSize(dlgunits::toPixels(f, QSize(542, 289)));

    m_list = new QTableWidget(0, int(std::size(kColumns)), this);
    m_list->setObjectName(idName(IDC_ALARM_LIST));
    m_list->setFrameShape(QFrame::Box);
    dlgunits::place(m_list, f, 2, 4, 538, 253);

    m_btnClear = new QPushButton(QStringLiteral("清除报警"), this);
    m_btnClear->setObjectName(idName(IDC_CLEAR_ALARMS));
    m_btnClear->setAutoDefault(false);
    dlgunits::place(m_btnClear, f, 229, 260, 87, 20);
    connect(m_btnClear, &QPushButton::clicked, this, &CAlarmDlg::OnClearAlarms);
}

void CAlarmDlg::OnInitDialog()
{
    m_list->setFont(listFont());
    // Report view: grid lines, whole rows selected, nothing edited in place.
    m_list->setShowGrid(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->setWordWrap(false);
    QHeaderView *header = m_list->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    for (int c = 0; c < int(std::size(kColumns)); ++c) {
        auto *item = new QTableWidgetItem(QString::fromUtf16(kColumns[c].heading));
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_list->setHorizontalHeaderItem(c, item);
        m_list->setColumnWidth(c, kColumns[c].width);
    }
    RefreshAlarms();
}

void CAlarmDlg::showEvent(QShowEvent *e)
{
    CChildDialog::showEvent(e);
    // The window opens at (20, 100) of the view, keeping its size.
    if (!m_bPlaced) {
        if (QMdiSubWindow *frame = subWindow()) {
            frame->move(20, 100);
            m_bPlaced = true;
        }
    }
}

void CAlarmDlg::addRow(const QString &code, const QString &name, const QString &reason)
{
    const int row = m_list->rowCount();
    m_list->insertRow(row);
    const QString texts[] = {code, name, reason};
    for (int c = 0; c < 3; ++c) {
        auto *item = new QTableWidgetItem(texts[c]);
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        item->setToolTip(texts[c]); // a long cause is cut at the column's edge
        m_list->setItem(row, c, item);
    }
}

void CAlarmDlg::RefreshAlarms()
{
    CLinkport *link = m_pMainWnd ? m_pMainWnd->m_pLinkport : nullptr;
    if (!link)
        return;
    // The database comes first: without it the list keeps its rows and the
    // drive is not asked.
    CDbConnection db;
    if (!db.Open()) {
        AxMessageBox(this, kConnectionError + db.errorText());
        return;
    }
    m_list->setRowCount(0);
    alarmregs::AlarmCodes codes;
    try {
        codes = alarmregs::ReadAlarmCodes(*link, deviceAddress(), g_strModel);
    } catch (const CLinkError &e) {
        // Without the drive's answer the alarms are unknown, which the list
        // says in a row of its own: an empty list would read as "no alarm".
        if (link->GetConnectStatus() || link->LinkLost()) {
            const QString cause = linkfailure::causeText(e, link);
            addRow(QStringLiteral("?"), QStringLiteral("警报未知"), QStringLiteral("未能读取：%1").arg(cause));
            AxMessageBox(this, QStringLiteral("无法读取警报：%1！").arg(cause), QString(), QMessageBox::Ok,
                         QMessageBox::Warning);
        }
        return;
    }
    try {
        if (alarmregs::LookupAlarms(db, codes, [this](const alarmregs::AlarmRow &r) {
                addRow(r.code, r.name, r.reason);
            }) == alarmregs::LookupResult::NoRecordSet)
            AxMessageBox(this, QStringLiteral("Recordset State is closed"));
    } catch (const CDbError &e) {
        // The rows read before the error stay.
        AxMessageBox(this, kConnectionError + e.description());
    }
}

void CAlarmDlg::OnClearAlarms()
{
    if (CLinkport *link = m_pMainWnd ? m_pMainWnd->m_pLinkport : nullptr)
        link->WriteValue(deviceAddress(), alarmregs::ClearRegister(g_strModel),
                         DRIVE_ALARM_CLEAR_WORD); // the refresh shows what the drive did
    RefreshAlarms();
}
