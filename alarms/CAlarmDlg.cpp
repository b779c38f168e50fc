/*
 * Shows one drive's alarms in two tabs: the codes it holds now and the history file. The
 * constructor builds the controls, then OnInitDialog fills both lists. RefreshAlarms opens the
 * database, reads the codes over the link, lists the matching rows and passes codes and rows to
 * recordHistory, which updates the file and lists it again when a row changed or the update
 * failed. Clearing writes the clear word and runs the same refresh. The outcome of the last update
 * stays in m_historyError, so RefreshHistory can tell of it whenever it runs.
 */
#include "alarms/CAlarmDlg.h"

#include "alarms/AlarmDlgIds.h"
#include "alarms/AlarmHistory.h"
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

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>

using namespace alarmdlg;

namespace {
const QString kConnectionError = QStringLiteral("Connection error:");

struct Column {
    const char *heading; // translated as CAlarmDlg
    int width;           // pixels
};
// QT_TRANSLATE_NOOP only marks a heading for translation; setUpReport looks it up at run time. The
// order must match the texts addRow passes to setRowTexts.
constexpr Column kColumns[] = {{QT_TRANSLATE_NOOP("CAlarmDlg", "编号"), 100},
                               {QT_TRANSLATE_NOOP("CAlarmDlg", "报警名称"), 300},
                               {QT_TRANSLATE_NOOP("CAlarmDlg", "原因"), 400}};

// The list's own font: 16 pixels high, normal weight, a sans-serif face.
QFont listFont()
{
    QFont f;
    // Qt takes the first of these families that is installed; the style hint guides its choice
    // when none is.
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("WenQuanYi Micro Hei"),
                   QStringLiteral("DejaVu Sans")});
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(16);
    f.setWeight(QFont::Normal);
    return f;
}

// Same order as the texts RefreshHistory builds for a row: a new column needs an entry in both
// places.
constexpr Column kHistoryColumns[] = {
    {QT_TRANSLATE_NOOP("CAlarmDlg", "首次出现"), 170}, {QT_TRANSLATE_NOOP("CAlarmDlg", "清除时间"), 170},
    {QT_TRANSLATE_NOOP("CAlarmDlg", "端口"), 110},     {QT_TRANSLATE_NOOP("CAlarmDlg", "站号"), 50},
    {QT_TRANSLATE_NOOP("CAlarmDlg", "型号"), 70},      {QT_TRANSLATE_NOOP("CAlarmDlg", "编号"), 70},
    {QT_TRANSLATE_NOOP("CAlarmDlg", "报警名称"), 160}};

// A time of the history as the list shows it: local date and time.
QString shownTime(const QDateTime &t)
{
    // A time stored with another offset is converted: 10:00+08:00 shows as 02:00 on a computer set
    // to UTC.
    return t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The table must already have count columns; createControls makes it from the same array, so the
// two agree.
void setUpReport(QTableWidget *list, const Column *columns, int count)
{
    // Report view: grid lines, whole rows selected, nothing edited in place.
    list->setFont(listFont());
    list->setShowGrid(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->verticalHeader()->hide();
    list->setWordWrap(false);
    QHeaderView *header = list->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The last column keeps its given width instead of filling the rest of the list.
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    for (int c = 0; c < count; ++c) {
        auto *item = new QTableWidgetItem(QCoreApplication::translate("CAlarmDlg", columns[c].heading));
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        list->setHorizontalHeaderItem(c, item);
        list->setColumnWidth(c, columns[c].width);
    }
}

// The row must exist already. The table owns the items and deletes the one an item replaces.
void setRowTexts(QTableWidget *list, int row, const QStringList &texts)
{
    for (int c = 0; c < texts.size(); ++c) {
        auto *item = new QTableWidgetItem(texts[c]);
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        item->setToolTip(texts[c]); // a long text is cut at the column's edge
        list->setItem(row, c, item);
    }
}

} // namespace

CAlarmDlg::CAlarmDlg(QWidget *view) : CChildDialog(view)
{
    setObjectName(idName(IDD_ALARMS));
    setWindowTitle(tr("警报"));
    setFont(dlgunits::templateFont());
    // Needs the font set above, as sizes in dialog units are converted with it, and must come
    // before OnInitDialog, which fills the lists made here.
    createControls();
    OnInitDialog();
}

void CAlarmDlg::createControls()
{
    const QFont f = font();
    setFixedSize(dlgunits::toPixels(f, QSize(542, 289)));

    // Two tabs where the list was: the drive's alarms now, and their history.
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(idName(IDC_ALARM_TABS));
    dlgunits::place(m_tabs, f, 2, 4, 538, 253);
    // Made without a parent: addTab hands the list to the tab widget, which then owns it.
    m_list = new QTableWidget(0, int(std::size(kColumns)));
    m_list->setObjectName(idName(IDC_ALARM_LIST));
    m_list->setFrameShape(QFrame::Box);
    m_tabs->addTab(m_list, tr("当前报警"));

    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    m_history = new QTableWidget(0, int(std::size(kHistoryColumns)));
    m_history->setObjectName(idName(IDC_ALARM_HISTORY));
    m_history->setFrameShape(QFrame::Box);
    layout->addWidget(m_history);
    m_historyNote = new QLabel;
    m_historyNote->setObjectName(idName(IDC_HISTORY_NOTE));
    m_historyNote->setWordWrap(true);
    // Stays hidden until RefreshHistory has something to say.
    m_historyNote->hide();
    layout->addWidget(m_historyNote);
    m_tabs->addTab(page, tr("报警历史"));
    // Index 1 is the history page, from the order of the addTab calls. The file is read again at
    // each switch to it, because another process may have added rows since.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 1)
            RefreshHistory();
    });

    m_btnClear = new QPushButton(tr("清除报警"), this);
    m_btnClear->setObjectName(idName(IDC_CLEAR_ALARMS));
    // Keeps Enter pressed elsewhere in a dialog from triggering a clear, which writes to the
    // drive.
    m_btnClear->setAutoDefault(false);
    dlgunits::place(m_btnClear, f, 229, 260, 87, 20);
    connect(m_btnClear, &QPushButton::clicked, this, &CAlarmDlg::OnClearAlarms);
}

void CAlarmDlg::OnInitDialog()
{
    setUpReport(m_list, kColumns, int(std::size(kColumns)));
    setUpReport(m_history, kHistoryColumns, int(std::size(kHistoryColumns)));
    // Comes before RefreshHistory, so the list includes what this first read recorded. The second
    // call is still needed: RefreshAlarms lists the history only on a change or a failed update,
    // and not at all without a link or a database.
    RefreshAlarms();
    RefreshHistory();
}

void CAlarmDlg::showEvent(QShowEvent *e)
{
    CChildDialog::showEvent(e);
    // The window opens at (20, 100) of the view, keeping its size.
    if (!m_bPlaced) {
        // Without a frame yet the flag stays false and the next show tries again. Once placed, the
        // window is not moved here again, so a position the user chose survives hiding and
        // showing.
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
    setRowTexts(m_list, row, {code, name, reason});
}

// Call it only after a read that succeeded: with both codes 0 the list of seen codes is empty, and
// Record then marks every active row of this drive as cleared.
void CAlarmDlg::recordHistory(const alarmregs::AlarmCodes &codes, const QList<alarmregs::AlarmRow> &found)
{
    QList<alarmhistory::Seen> seen;
    // A missing second code becomes 0 and is skipped like a reported 0, so 12 without a second
    // code gives the single entry AL-12.
    for (int code : {int(codes.first), int(codes.second.value_or(0))}) {
        if (code == 0)
            continue;
        const QString text = QStringLiteral("AL-%1").arg(code);
        QString name;
        // A code the table does not know, or whose lookup failed, is recorded with an empty name.
        for (const alarmregs::AlarmRow &r : found)
            if (r.code == text)
                name = r.name;
        seen.append({text, name});
    }
    // Used without a check, since RefreshAlarms returns early when there is no main window or
    // link.
    CLinkport *link = m_pMainWnd->m_pLinkport;
    const auto rec = alarmhistory::Record(alarmhistory::HistoryPath(), QString::fromStdString(link->PortPath()),
                                          deviceAddress(), g_strModel, seen, QDateTime::currentDateTime());
    m_historyError = rec.error;
    // An unchanged history is not read again, which spares the file access after a refresh that
    // found the same alarms.
    if (rec.opened > 0 || rec.cleared > 0 || !rec.error.isEmpty())
        RefreshHistory();
}

void CAlarmDlg::RefreshHistory()
{
    const alarmhistory::ReadResult read = alarmhistory::Read(alarmhistory::HistoryPath());
    const QList<alarmhistory::Entry> entries = read.contents.entries();
    m_history->setRowCount(0);
    m_history->setRowCount(int(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // With three entries, row 0 takes entries[2] and row 2 takes entries[0].
        const alarmhistory::Entry &e = entries[entries.size() - 1 - i]; // newest first
        setRowTexts(m_history, int(i),
                    {shownTime(e.firstSeen), e.cleared ? shownTime(*e.cleared) : tr("仍未清除"), e.port,
                     QString::number(e.station), e.model, e.code, e.name});
    }
    // The notes can occur together, for instance damaged lines and a failed update; each gets a
    // line of its own.
    QStringList notes;
    if (!read.error.isEmpty())
        notes << tr("报警历史无法读取：%1").arg(read.error);
    if (read.contents.damaged > 0)
        notes << tr("报警历史中有 %1 行无法读取，未列出。").arg(read.contents.damaged);
    if (!m_historyError.isEmpty())
        notes << tr("报警历史无法写入：%1").arg(m_historyError);
    m_historyNote->setText(notes.join(u'\n'));
    m_historyNote->setVisible(!notes.isEmpty());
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
            addRow(QStringLiteral("?"), tr("警报未知"), tr("未能读取：%1").arg(cause));
            AxMessageBox(this, tr("无法读取警报：%1！").arg(cause), QString(), QMessageBox::Ok,
                         QMessageBox::Warning);
        }
        // Leaves before recordHistory: an unanswered read passed on as codes of 0 would mark the
        // drive's active rows as cleared.
        return;
    }
    QList<alarmregs::AlarmRow> found;
    // Holds the message until recordHistory has run, so the history is written before the box
    // appears.
    std::optional<QString> failure;
    try {
        // Rows go to the list and to found as they arrive, so after a CDbError both hold the same
        // rows and the history still gets the names read so far.
        if (alarmregs::LookupAlarms(db, codes, [this, &found](const alarmregs::AlarmRow &r) {
                addRow(r.code, r.name, r.reason);
                found << r;
            }) == alarmregs::LookupResult::NoRecordSet)
            failure = QStringLiteral("Recordset State is closed");
    } catch (const CDbError &e) {
        // The rows read before the error stay.
        failure = kConnectionError + e.description();
    }
    // The drive said which codes it holds, whatever the table knows of them.
    recordHistory(codes, found);
    if (failure)
        AxMessageBox(this, *failure);
}

void CAlarmDlg::OnClearAlarms()
{
    // Without a link nothing is written, and RefreshAlarms returns on the same test.
    if (CLinkport *link = m_pMainWnd ? m_pMainWnd->m_pLinkport : nullptr)
        link->WriteValue(deviceAddress(), alarmregs::ClearRegister(g_strModel),
                         DRIVE_ALARM_CLEAR_WORD); // the refresh shows what the drive did
    // This read also updates the history: codes the drive no longer reports get their clear time
    // now, and those it still reports stay active.
    RefreshAlarms();
}
