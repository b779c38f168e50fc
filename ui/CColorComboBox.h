#pragma once
// Combo box of the channel selectors: its text and the background right
// behind the text are painted in colours its owner sets (the colour in which
// the plot draws that channel); the rest of the control stays white.

#include "common/ColorRef.h"

#include <QBrush>
#include <QComboBox>
#include <QPointer>

class CColorComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CColorComboBox(QWidget *parent = nullptr);
    ~CColorComboBox() override;

    void SetBackColor(COLORREF cr);
    void SetForeColor(COLORREF cr);

    COLORREF textColor() const { return m_crText; }
    COLORREF textBackColor() const { return m_crBack; }

protected:
    // The editable form's edit field is painted in the same colours.
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void applyColors();

    COLORREF m_crText = 0x000000FF; // pure red
    COLORREF m_crBack = 0x00FFFFFF; // white
    const QBrush m_brBack;          // rest of the background: always white
    QPointer<QObject> m_pColoredEdit; // the edit field painted so far
};
