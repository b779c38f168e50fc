#include "app/CAxtuneView.h"

#include "alarms/CAlarmDlg.h"
#include "ui/CChildDialog.h"
#include "app/CMainFrame.h"
#include "ui/DialogSeam.h"
#include "ui/Pictures.h"
#include "ui/WindowChoices.h"
#include "app/Resource.h"
#include "common/PostedMessage.h"
#include "link/CCommDlg.h"
#include "params/CParamDlg.h"
#include "trial/CRunTestDlg.h"
#include "wave/CWaveDlg.h"

#include <QMdiSubWindow>
#include <QStyle>
#include <QTimer>
#include <algorithm>

CAxtuneView::CAxtuneView(QWidget *parent) : QMdiArea(parent)
{
    setObjectName(QStringLiteral("AxtuneView"));
    // The system's gray stock brush.
    setBackground(QBrush(QColor(128, 128, 128)));
    // The child windows keep the fixed sizes of their templates, which on a
    // small screen (1366x768, or 1920x1080 at 150 %) are taller than the
    // area: the scroll bars then bring every part of them into sight.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    new CWindowChoices(this);
}

CAxtuneView::~CAxtuneView()
{
    // Every dialog still open is asked to stop its workers now, so that they
    // all wind down together; each dialog's destructor, run right after this,
    // joins its own (the view does not wait for canRelease() here).
    for (CChildDialog *dlg : findChildren<CChildDialog *>())
        dlg->stopWorkers();
}

void CAxtuneView::closeChildDialogs()
{
    // A window's close steps may show a box, and a window may be released
    // while it is open: each is looked at through a guard.
    QList<QPointer<CChildDialog>> dialogs;
    for (CChildDialog *dlg : findChildren<CChildDialog *>())
        dialogs.append(dlg);
    for (const QPointer<CChildDialog> &dlg : dialogs)
        if (dlg)
            dlg->closeWithProgram();
}

void CAxtuneView::openChildDialog(CChildDialog *dlg)
{
    // A dialog's window: caption, system menu and close box, and the
    // maximise box where the dialog's template has one.
    Qt::WindowFlags flags = Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                            | Qt::WindowCloseButtonHint;
    if (dlg->hasMaximizeBox())
        flags |= Qt::WindowMaximizeButtonHint;
    auto *frame = new QMdiSubWindow(nullptr, flags);
    // The view destroys the window itself on the close notice.
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    frame->setWidget(dlg);
    frame->setWindowTitle(dlg->windowTitle());
    frame->setWindowIcon(pictures::programIcon());
    addSubWindow(frame);
    frame->adjustSize();
    if (const QRect g = dlg->initialGeometry(); !g.isNull())
        frame->setGeometry(g);
    frame->show();
    dlg->show(); // a dialog may move its window to its template's place here
    placeCascaded(frame);
    m_opened.removeIf([](const QPointer<QMdiSubWindow> &w) { return w.isNull(); });
    m_opened.append(frame);
}

void CAxtuneView::placeCascaded(QMdiSubWindow *frame)
{
    const QList<QMdiSubWindow *> others = openWindows();
    if (others.isEmpty())
        return;
    auto taken = [&others](QPoint p) {
        for (const QMdiSubWindow *w : others)
            if (w->pos() == p)
                return true;
        return false;
    };
    const int step = std::max(8, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame));
    const QSize area = viewport()->size();
    QPoint p = others.constLast()->pos();
    // One step at a time until the spot is free; past the bottom or right of
    // the view the cascade starts again at the top left, one step further in.
    for (int tries = 0, row = 0; tries < 1000; ++tries) {
        p += QPoint(step, step);
        if (p.y() + step > area.height() || p.x() + step > area.width())
            p = QPoint(step * ++row, 0);
        if (!taken(p))
            break;
    }
    frame->move(p);
}

QList<QMdiSubWindow *> CAxtuneView::openWindows() const
{
    QList<QMdiSubWindow *> list;
    for (const QPointer<QMdiSubWindow> &w : m_opened)
        if (w && w->isVisible())
            list.append(w);
    return list;
}

void CAxtuneView::raiseWindow(QMdiSubWindow *frame)
{
    if (frame->isMinimized())
        frame->showNormal();
    setActiveSubWindow(frame);
    frame->raise();
    if (frame->widget())
        frame->widget()->setFocus();
}

void CAxtuneView::OnConnect() { openChildDialog(new CCommDlg(this)); }

void CAxtuneView::OnParameters()
{
    openChildDialog(new CParamDlg(this));
}

void CAxtuneView::OnTrialRun() { openChildDialog(new CRunTestDlg(this)); }

void CAxtuneView::OnWaveMonitor() { openChildDialog(new CWaveDlg(this)); }

void CAxtuneView::OnAlarms() { openChildDialog(new CAlarmDlg(this)); }

void CAxtuneView::OnExit()
{
    if (AxMessageBox(this, tr("是否退出软件？"), tr("退出"), QMessageBox::Yes | QMessageBox::No,
                     QMessageBox::Question)
        == QMessageBox::Yes)
        postMessage(window(), WM_CLOSE);
}

bool CAxtuneView::event(QEvent *e)
{
    if (CPostedMessage::messageOf(e) == WM_CHILDDLG_CLOSED) {
        OnChildDialogClosed(static_cast<const CPostedMessage *>(e)->wParam());
        return true;
    }
    return QMdiArea::event(e);
}

void CAxtuneView::OnChildDialogClosed(std::uintptr_t handle)
{
    CChildDialog *dlg = CChildDialog::fromHandle(handle);
    if (!dlg)
        return;
    // The wait runs on a timer so the user-interface thread keeps working.
    QPointer<CChildDialog> guard(dlg);
    QTimer::singleShot(kCloseDelayMs, this, [this, guard] {
        if (!guard)
            return;
        // Destroy the window: it leaves the screen at once; the object goes
        // once none of its workers can still use it.
        if (QMdiSubWindow *frame = guard->subWindow())
            frame->hide();
        guard->releaseHandle(); // a later notice for it finds no window
        guard->stopWorkers();
        releaseWhenIdle(guard);
    });
}

void CAxtuneView::releaseWhenIdle(CChildDialog *dlg)
{
    if (dlg->canRelease()) {
        QWidget *frame = dlg->subWindow();
        if (frame) {
            frame->deleteLater(); // takes the dialog with it
        } else {
            dlg->deleteLater();
        }
        return;
    }
    QPointer<CChildDialog> guard(dlg);
    QTimer::singleShot(kCloseDelayMs, this, [this, guard] {
        if (guard)
            releaseWhenIdle(guard);
    });
}
