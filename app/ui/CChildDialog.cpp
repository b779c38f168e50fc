/*
 * Base for dialogs that sit in an MDI child window and tell their view when they are closed. Each
 * dialog registers under a number, which the posted notice carries in place of a pointer;
 * fromHandle gives null once the dialog is gone. The close steps run at most once, whether the
 * close box or the program's end comes first.
 */
#include "app/ui/CChildDialog.h"

#include "app/ui/MainWnd.h"
#include "common/PostedMessage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {
QHash<std::uintptr_t, CChildDialog *> &registry()
{
    static QHash<std::uintptr_t, CChildDialog *> r;
    return r;
}
// Only counts up, so a late message cannot reach a newer dialog under an old number.
std::uintptr_t s_nNextHandle = 0x1000;
} // namespace

CChildDialog::CChildDialog(QWidget *view)
    : QDialog(nullptr), m_pView(view), m_nHandle(s_nNextHandle++)
{
    registry().insert(m_nHandle, this);
    m_pMainWnd = CMainWnd::instance();
}

CChildDialog::~CChildDialog() { releaseHandle(); }

void CChildDialog::releaseHandle() { registry().remove(m_nHandle); }

CChildDialog *CChildDialog::fromHandle(std::uintptr_t handle)
{
    return registry().value(handle, nullptr);
}

QMdiSubWindow *CChildDialog::subWindow() const
{
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

void CChildDialog::done(int r)
{
    // QDialog hides only the dialog itself; the child window around it would stay behind as an
    // empty frame.
    QDialog::done(r);
    if (QMdiSubWindow *sw = subWindow())
        sw->hide();
}

void CChildDialog::runCloseSteps()
{
    if (m_bCloseStepsRan)
        return;
    // Set before the call, so a close that onCloseBox itself sets off does not run the steps
    // again.
    m_bCloseStepsRan = true;
    onCloseBox();
}

void CChildDialog::closeWithProgram() { runCloseSteps(); }

void CChildDialog::closeEvent(QCloseEvent *e)
{
    // Asked before the base class handles the event, since that hides the dialog. One already
    // hidden, by Escape for instance, sends no notice.
    if (sendsCloseNotice() && isVisible()) {
        runCloseSteps();
        postMessage(m_pView, WM_CHILDDLG_CLOSED, m_nHandle, 0);
    }
    QDialog::closeEvent(e);
}

void CChildDialog::keyPressEvent(QKeyEvent *e)
{
    // The dialog manager's keys: Enter presses the focused button or ends the
    // dialog, Escape ends it. Ending a modeless dialog only hides it.
    if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier) {
        switch (e->key()) {
        case Qt::Key_Escape:
            reject();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The focus may lie in another window, so only a button inside this dialog is pressed.
            if (auto *pb = qobject_cast<QPushButton *>(QApplication::focusWidget());
                pb && isAncestorOf(pb)) {
                pb->click();
            } else {
                accept();
            }
            return;
        default:
            break;
        }
    }
    QDialog::keyPressEvent(e);
}
