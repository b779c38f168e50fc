#include "trial/CTrialPage.h"

#include "app/ui/ControlId.h"
#include "app/ui/DecimalText.h"
#include "app/ui/DialogUnits.h"
#include "app/ui/LinkState.h"
#include "app/ui/MainWnd.h"
#include "linkport/CLinkport.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {
bool isEnter(const QEvent *e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(e)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
} // namespace

CTrialPage::CTrialPage(QWidget *parent) : QWidget(parent)
{
    setFont(dlgunits::templateFont());
    m_pMainWnd = CMainWnd::instance();
}

CLinkport *CTrialPage::link() const { return m_pMainWnd ? m_pMainWnd->m_pLinkport : nullptr; }

void CTrialPage::keyPressEvent(QKeyEvent *e)
{
    if (isEnter(e)) {
        e->accept(); // dropped here: the window around the page never sees it
        return;
    }
    QWidget::keyPressEvent(e);
}

bool CTrialPage::eventFilter(QObject *watched, QEvent *e)
{
    // A combo box's edit field passes Enter to its box, which reports it to
    // the window; the page drops it before either sees it.
    if (isEnter(e))
        return true;
    return QWidget::eventFilter(watched, e);
}

QLineEdit *CTrialPage::addEdit(int id, const QString &label, int x, int y, int labelWidth,
                               int editWidth)
{
    const QFont f = font();
    auto *l = new QLabel(label, this);
    dlgunits::place(l, f, x, y + 2, labelWidth, 10);
    auto *edit = new QLineEdit(this);
    edit->setObjectName(idName(id));
    dlgunits::place(edit, f, x + labelWidth + 2, y, editWidth, 14);
    edit->installEventFilter(this);
    return edit;
}

void CTrialPage::showRegister(QLineEdit *edit, std::uint16_t reg)
{
    CLinkport *l = link();
    const std::int16_t v = l ? l->ReadValue(deviceAddress(), reg) : std::int16_t(-1);
    edit->setText(QString::number(v));
}

void CTrialPage::writeRegister(QLineEdit *edit, std::uint16_t reg)
{
    if (CLinkport *l = link())
        l->WriteValue(deviceAddress(), reg, static_cast<std::int16_t>(DecimalToInt(edit->text())));
}
