#pragma once
// The parameter list's in-place editor: a borderless, centred line edit laid
// over the value cell being edited. When it loses the keyboard focus it tells
// its list (WM_EDIT_FINISHED, sent and handled at once), which commits the edit.
// Tab and Shift+Tab are the editor's own, not the window's focus chain: they
// ask the list to commit and move on to the next or previous value.

#include <QLineEdit>

class CParamEdit : public QLineEdit {
    Q_OBJECT
public:
    // parent: where the editor is drawn (the list's viewport); list: who is
    // told that the edit ended.
    CParamEdit(QWidget *parent, QObject *list);

signals:
    // Tab (forward) or Shift+Tab pressed in the editor.
    void tabPressed(bool forward);

protected:
    bool event(QEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    QObject *m_pList;
};
