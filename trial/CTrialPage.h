#pragma once
// Base of the two tab pages of the trial run: a borderless child placed in
// the tab control that reaches the drive through the main frame's link and
// swallows Enter, so Enter in an edit neither closes nor submits anything.

#include <QWidget>
#include <cstdint>

class CLinkport;
class CMainWnd;
class QLineEdit;

class CTrialPage : public QWidget {
    Q_OBJECT
public:
    explicit CTrialPage(QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

    // The link object of the main frame, null without one.
    CLinkport *link() const;
    // An edit with its label, placed in dialog units; Enter in it is dropped.
    QLineEdit *addEdit(int id, const QString &label, int x, int y, int labelWidth,
                       int editWidth = 50);

    // Reads one register (with the link's one retry) and shows it signed. A
    // read that fails leaves the edit empty with "?" and the reason in its
    // tooltip: the value is unknown until the user types one.
    void showRegister(QLineEdit *edit, std::uint16_t reg);
    // Writes the low 16 bits of the edit's number to reg; an edit whose
    // value is unknown is not written, so the drive keeps its own.
    void writeRegister(QLineEdit *edit, std::uint16_t reg);
    // Marks edit unknown (why: the tooltip) or known again.
    static void markUnknown(QLineEdit *edit, const QString &why);
    static void markKnown(QLineEdit *edit);
    static bool isUnknown(const QLineEdit *edit);

    CMainWnd *m_pMainWnd = nullptr;
};
