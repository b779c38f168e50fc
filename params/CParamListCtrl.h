#pragma once
// The parameter list: one row per parameter with eight columns (address with
// the common-parameter check box, number, name, value, range, default, unit,
// remark), grid lines and full-row selection.
//
// A double click on a value cell (column 3) opens the in-place editor over
// it; the edit is committed when the editor loses the focus, when the list
// scrolls under it, or by Tab and Shift+Tab, which go on to the next or
// previous value's editor. Committing puts the typed text into the cell and posts
// WM_PARAM_EDITED to the list's parent: first parameter the address (bits
// 0..15), row (16..27) and column (28..31), second parameter the typed value
// by the decimal text rule. The list itself never talks to the drive.

#include <QColor>
#include <QStringList>
#include <QTableWidget>
#include <cstdint>

class CParamEdit;

class CParamListCtrl : public QTableWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 8;
    static constexpr int kValueColumn = 3;

    explicit CParamListCtrl(QWidget *parent);

    // The eight columns with their headings and widths.
    void SetupColumns();

    // Row operations in the manner of a report list.
    void DeleteAllItems();
    // Appends a row of kColumns texts; checked ticks its check box.
    void AppendRow(const QStringList &texts, bool checked);
    // Fills an existing row (after setRowCount) the same way.
    void SetRow(int row, const QStringList &texts, bool checked);
    int GetItemCount() const { return rowCount(); }
    QString GetItemText(int row, int column) const;
    void SetItemText(int row, int column, const QString &text);
    bool GetCheck(int row) const;
    void SetCheck(int row, bool checked);

    // A marked row stands out in kMarkColor and shows tip as the tooltip of
    // each of its cells; an empty tip takes the mark away. RowMark is the
    // tip of a marked row, empty for any other.
    static const QColor kMarkColor;
    void SetRowMark(int row, const QString &tip);
    QString RowMark(int row) const;

    // While false, a double click opens no editor (a drive transfer runs).
    void setEditingEnabled(bool enabled) { m_bEditingEnabled = enabled; }
    bool isEditing() const { return m_bEditing; }
    CParamEdit *editor() const { return m_edit; }

    // The packed first parameter of WM_PARAM_EDITED, and its parts.
    static std::uintptr_t PackEdited(int address, int row, int column);
    static int EditedAddress(std::uintptr_t p) { return int(p & 0xFFFF); }
    static int EditedRow(std::uintptr_t p) { return int((p >> 16) & 0xFFF); }
    static int EditedColumn(std::uintptr_t p) { return int((p >> 28) & 0xF); }

    void BeginEdit(int row, int column);
    void CommitEdit();
    // Tab (forward) or Shift+Tab in the editor: commits the edit, then opens
    // the next or previous row's value; past the first or last row (or while
    // editing is held) the focus stays on the list, at the edited value.
    void TabEdit(bool forward);

protected:
    bool event(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    CParamEdit *m_edit = nullptr; // made on the first edit, then reused
    bool m_bEditing = false;
    int m_nEditRow = 0;
    int m_nEditCol = 0;
    bool m_bEditingEnabled = true;
};
