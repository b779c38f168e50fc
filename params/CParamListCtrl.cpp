/*
 * Shows the parameters as a table and lets one shared editor float over the value cell being
 * changed. A double click reaches BeginEdit, which notes the cell and places the editor; a scroll,
 * a lost focus (through event) and Tab all end in CommitEdit. The flag m_bEditing lets only the
 * first of these calls through for each edit. CommitEdit copies the text into the cell and posts
 * the address, position and number to the parent. SetupColumns has to run before rows are filled,
 * since cells need their columns.
 */
#include "params/CParamListCtrl.h"

#include "params/CParamEdit.h"
#include "params/CParamItemDelegate.h"
#include "params/ParamDlgIds.h"

#include "ui/ControlId.h"
#include "ui/DecimalText.h"
#include "common/PostedMessage.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

namespace {
struct Column {
    const char *heading; // translated as CParamListCtrl
    int width;
};
// In column order: the entry at index kValueColumn (3) is the value column, the only one BeginEdit
// opens the editor on.
constexpr Column kColumnLayout[CParamListCtrl::kColumns] = {
    {QT_TRANSLATE_NOOP("CParamListCtrl", "常规参数"), 100},
    {QT_TRANSLATE_NOOP("CParamListCtrl", "编号"), 100},
    {QT_TRANSLATE_NOOP("CParamListCtrl", "参数名称"), 200},
    {QT_TRANSLATE_NOOP("CParamListCtrl", "参数值"), 100},
    {QT_TRANSLATE_NOOP("CParamListCtrl", "范 围"), 150},
    {QT_TRANSLATE_NOOP("CParamListCtrl", "默认值"), 80},
    {QT_TRANSLATE_NOOP("CParamListCtrl", "单 位"), 80},
    {QT_TRANSLATE_NOOP("CParamListCtrl", "备 注"), 200},
};
} // namespace

CParamListCtrl::CParamListCtrl(QWidget *parent) : QTableWidget(parent)
{
    setObjectName(idName(paramdlg::IDC_LIST));
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows at once (Ctrl, Shift) for 恢复出厂.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers); // the list edits in place itself
    setWordWrap(false);
    verticalHeader()->hide();
    // A view does not take ownership of its delegate, so the list is made its parent and deletes
    // it.
    setItemDelegate(new CParamItemDelegate(this));
    horizontalHeader()->setHighlightSections(false);
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { BeginEdit(index.row(), index.column()); });
    // The editor does not follow its cell: a scroll commits the edit first.
    for (QScrollBar *bar : {verticalScrollBar(), horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] { CommitEdit(); });
}

void CParamListCtrl::SetupColumns()
{
    setColumnCount(kColumns);
    QStringList headings;
    for (const Column &c : kColumnLayout)
        headings << tr(c.heading);
    setHorizontalHeaderLabels(headings);
    for (int i = 0; i < kColumns; ++i) {
        horizontalHeaderItem(i)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setColumnWidth(i, kColumnLayout[i].width);
    }
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

void CParamListCtrl::DeleteAllItems() { setRowCount(0); }

void CParamListCtrl::AppendRow(const QStringList &texts, bool checked)
{
    const int row = rowCount();
    insertRow(row);
    SetRow(row, texts, checked);
}

void CParamListCtrl::SetRow(int row, const QStringList &texts, bool checked)
{
    for (int c = 0; c < kColumns; ++c) {
        // value() gives an empty text past the end of the list, so a short row is filled up with
        // blank cells.
        auto *item = new QTableWidgetItem(texts.value(c));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable
                       | (c == 0 ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
        // The delegate draws a box wherever a check state is present, so the other columns must
        // not get one.
        if (c == 0)
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        // The table owns the item and deletes the one it replaces; a mark set on the old row goes
        // with it.
        setItem(row, c, item);
    }
}

QString CParamListCtrl::GetItemText(int row, int column) const
{
    const QTableWidgetItem *it = item(row, column);
    return it ? it->text() : QString();
}

void CParamListCtrl::SetItemText(int row, int column, const QString &text)
{
    if (QTableWidgetItem *it = item(row, column))
        it->setText(text);
}

bool CParamListCtrl::GetCheck(int row) const
{
    const QTableWidgetItem *it = item(row, 0);
    return it && it->checkState() == Qt::Checked;
}

void CParamListCtrl::SetCheck(int row, bool checked)
{
    if (QTableWidgetItem *it = item(row, 0))
        it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

const QColor CParamListCtrl::kMarkColor(255, 226, 160);

void CParamListCtrl::SetRowMark(int row, const QString &tip)
{
    for (int c = 0; c < kColumns; ++c) {
        QTableWidgetItem *it = item(row, c);
        if (!it)
            continue;
        if (tip.isEmpty()) {
            // An invalid value takes the role away altogether, which is how the delegate and
            // RowMark recognise an unmarked cell.
            it->setData(Qt::BackgroundRole, QVariant());
            it->setData(Qt::ToolTipRole, QVariant());
        } else {
            it->setBackground(kMarkColor);
            it->setToolTip(tip);
        }
    }
}

QString CParamListCtrl::RowMark(int row) const
{
    const QTableWidgetItem *it = item(row, 0);
    // Column 0 speaks for the whole row, because SetRowMark treats all its cells alike.
    return it && it->data(Qt::BackgroundRole).isValid() ? it->toolTip() : QString();
}

std::uintptr_t CParamListCtrl::PackEdited(int address, int row, int column)
{
    // Address 5, row 2, column 3 gives 0x30020005. Each part is masked to its field, so rows are
    // told apart only up to 4095.
    return std::uintptr_t(std::uint32_t(address & 0xFFFF) | (std::uint32_t(row & 0xFFF) << 16)
                          | (std::uint32_t(column & 0xF) << 28));
}

void CParamListCtrl::BeginEdit(int row, int column)
{
    if (row < 0 || column == 0 || !m_bEditingEnabled || !item(row, column))
        return;
    // CommitEdit writes to this position, so an open edit must be committed before the next
    // BeginEdit, as TabEdit does.
    m_nEditRow = row;
    m_nEditCol = column;
    if (column != kValueColumn)
        return;
    const QRect cell = visualItemRect(item(row, column));
    if (!m_edit) {
        m_edit = new CParamEdit(viewport(), this);
        connect(m_edit, &CParamEdit::tabPressed, this, &CParamListCtrl::TabEdit);
    }
    m_edit->setText(GetItemText(row, column).left(11));
    m_edit->setGeometry(cell);
    m_edit->show();
    m_edit->setFocus(Qt::OtherFocusReason);
    m_edit->setCursorPosition(int(m_edit->text().size()));
    // Set last, so a CommitEdit triggered while the editor is being placed does nothing.
    m_bEditing = true;
}

void CParamListCtrl::CommitEdit()
{
    if (!m_bEditing || !m_edit)
        return;
    // Cleared first: hiding the editor takes its focus away, and that loss
    // must not commit the same edit a second time.
    m_bEditing = false;
    const QString text = m_edit->text();
    SetItemText(m_nEditRow, m_nEditCol, text);
    const int address = DecimalToInt(QStringView(GetItemText(m_nEditRow, 0)).left(5));
    const int value = DecimalToInt(text);
    // The row and column travel in the message because TabEdit may move m_nEditRow on to the next
    // row before the parent handles it.
    postMessage(parent(), WM_PARAM_EDITED, PackEdited(address, m_nEditRow, m_nEditCol),
                static_cast<std::intptr_t>(value));
    m_edit->clear();
    m_edit->hide();
}

void CParamListCtrl::TabEdit(bool forward)
{
    if (!m_bEditing)
        return;
    const int row = m_nEditRow;
    const int next = row + (forward ? 1 : -1);
    // The list takes the focus from the editor: that commits the edit as any
    // other loss of the focus does (written to the drive and read back).
    setFocus(Qt::TabFocusReason);
    // Does nothing if the focus loss has already committed; otherwise it closes the edit here.
    CommitEdit();
    // Checked after the commit, so a hold on editing set meanwhile counts. With 10 rows, Tab in
    // row 9 gives next 10 and stays on row 9.
    const bool onward = next >= 0 && next < rowCount() && m_bEditingEnabled;
    setCurrentCell(onward ? next : row, kValueColumn);
    if (!onward)
        return;
    // Must come before BeginEdit: the editor is placed by the cell's position on screen, and a
    // scroll afterwards would commit the new edit at once.
    scrollToItem(item(next, kValueColumn));
    BeginEdit(next, kValueColumn);
}

bool CParamListCtrl::event(QEvent *e)
{
    if (CPostedMessage::messageOf(e) == WM_EDIT_FINISHED) {
        CommitEdit();
        return true;
    }
    return QTableWidget::event(e);
}

void CParamListCtrl::mousePressEvent(QMouseEvent *e)
{
    QTableWidget::mousePressEvent(e);
    if (e->button() == Qt::RightButton)
        viewport()->update();
}
