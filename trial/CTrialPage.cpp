#include "trial/CTrialPage.h"

#include "ui/ControlId.h"
#include "common/DecimalText.h"
#include "ui/DialogUnits.h"
#include "ui/LinkState.h"
#include "ui/MainWnd.h"
#include "ui/LinkFailureText.h"
#include "linkport/CLinkport.h"
#include "linkport/LinkRetry.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {
const char kUnknown[] = "axUnknown";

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
    // A value the user types is known, whatever the drive's read said.
    connect(edit, &QLineEdit::textEdited, edit, [edit] { markKnown(edit); });
    return edit;
}

void CTrialPage::markUnknown(QLineEdit *edit, const QString &why)
{
    edit->clear();
    edit->setPlaceholderText(QStringLiteral("?"));
    edit->setToolTip(tr("参数值未知：未能从驱动器读回：%1").arg(why));
    edit->setProperty(kUnknown, true);
}

void CTrialPage::markKnown(QLineEdit *edit)
{
    if (!isUnknown(edit))
        return;
    edit->setPlaceholderText(QString());
    edit->setToolTip(QString());
    edit->setProperty(kUnknown, false);
}

bool CTrialPage::isUnknown(const QLineEdit *edit) { return edit->property(kUnknown).toBool(); }

void CTrialPage::showRegister(QLineEdit *edit, std::uint16_t reg)
{
    CLinkport *l = link();
    if (!l) {
        markUnknown(edit, tr("串口未打开"));
        return;
    }
    try {
        const std::int16_t v = linkretry::readValue(*l, deviceAddress(), reg);
        markKnown(edit);
        edit->setText(QString::number(v));
    } catch (const CLinkError &e) {
        markUnknown(edit, linkfailure::causeText(e, l));
    }
}

void CTrialPage::writeRegister(QLineEdit *edit, std::uint16_t reg)
{
    CLinkport *l = link();
    if (!l || isUnknown(edit))
        return;
    try {
        linkretry::writeValue(*l, deviceAddress(), reg, static_cast<std::int16_t>(DecimalToInt(edit->text())));
    } catch (const CLinkError &) {
        // The pages show no box for a single write; a write that failed
        // leaves the drive with its own value.
    }
}
