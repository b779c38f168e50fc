#include "ui/CChildDialog.h"

#include "ui/MainWnd.h"
#include "common/PostedMessage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <algorithm>
#include <utility>

namespace {
QHash<std::uintptr_t, CChildDialog *> &registry()
{
    static QHash<std::uintptr_t, CChildDialog *> r;
    return r;
}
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
    if (isVisible() && !m_bCloseStepsRan && !mayHide())
        return;
    QDialog::done(r);
    if (QMdiSubWindow *sw = subWindow())
        sw->hide();
}

void CChildDialog::runCloseSteps()
{
    if (m_bCloseStepsRan)
        return;
    m_bCloseStepsRan = true;
    onCloseBox();
}

void CChildDialog::closeWithProgram() { runCloseSteps(); }

void CChildDialog::closeEvent(QCloseEvent *e)
{
    if (sendsCloseNotice() && isVisible()) {
        runCloseSteps();
        postMessage(m_pView, WM_CHILDDLG_CLOSED, m_nHandle, 0);
    }
    QDialog::closeEvent(e);
}

CChildDialog *CChildDialog::hiddenOwner(const QWidget *parent)
{
    for (const QWidget *w = parent; w; w = w->parentWidget()) {
        auto *dlg = qobject_cast<CChildDialog *>(const_cast<QWidget *>(w));
        if (!dlg)
            continue;
        // Hidden itself or its child window, not with the whole program
        // (which is minimised) nor closed (the close steps' boxes, say a
        // motor that could not be stopped, are shown as ever).
        const QMdiSubWindow *sw = dlg->subWindow();
        const bool hidden = dlg->isHidden() || (sw && sw->isHidden());
        return dlg->m_bShown && hidden && !dlg->m_bCloseStepsRan ? dlg : nullptr;
    }
    return nullptr;
}

void CChildDialog::tellWhenShown(const MessageBoxRequest &box) { m_heldBoxes.append(box); }

void CChildDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    m_bShown = true;
    if (m_heldBoxes.isEmpty())
        return;
    // After the window is on screen, not from inside its showing.
    QMetaObject::invokeMethod(this, &CChildDialog::tellHeldBoxes, Qt::QueuedConnection);
}

void CChildDialog::tellHeldBoxes()
{
    if (m_heldBoxes.isEmpty() || hiddenOwner(this))
        return; // hidden again at once: told the next time
    const QList<MessageBoxRequest> boxes = std::exchange(m_heldBoxes, {});
    // One box for all: each text in turn, the first caption, the strongest icon.
    QStringList texts;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    auto weight = [](QMessageBox::Icon i) {
        switch (i) {
        case QMessageBox::Critical: return 3;
        case QMessageBox::Warning: return 2;
        case QMessageBox::Information: return 1;
        default: return 0;
        }
    };
    for (const MessageBoxRequest &b : boxes) {
        texts << b.text;
        if (weight(b.icon) > weight(icon))
            icon = b.icon;
    }
    AxMessageBox(this, texts.join(QStringLiteral("\n\n")), boxes.first().caption, QMessageBox::Ok,
                 icon);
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

void CChildDialog::growWith(QWidget *grow)
{
    m_pGrow = grow;
    m_baseSize = size();
    m_basePlaces.clear();
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        m_basePlaces.append({w, w->geometry()});
    setMinimumSize(m_baseSize);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void CChildDialog::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    if (!m_pGrow)
        return;
    const int dw = std::max(0, width() - m_baseSize.width());
    const int dh = std::max(0, height() - m_baseSize.height());
    QRect growBase;
    for (const auto &[w, r] : m_basePlaces)
        if (w == m_pGrow)
            growBase = r;
    for (const auto &[w, r] : m_basePlaces) {
        QRect g = r;
        if (w == m_pGrow) {
            g.adjust(0, 0, dw, dh);
        } else {
            // QRect's bottom and right are inclusive: a control just under
            // the grown one starts at its bottom + 1.
            if (r.top() > growBase.bottom())
                g.translate(0, dh);
            if (r.left() > growBase.right())
                g.translate(dw, 0);
        }
        w->setGeometry(g);
    }
    grown();
}
