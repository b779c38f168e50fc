#pragma once
// Base of the modeless dialogs that the view hosts as movable child windows.
//
// Closing through the close box posts WM_CHILDDLG_CLOSED with the dialog's
// handle to the view, which destroys the window a little later. Escape and
// Enter only hide the dialog. A handle is a serial number that is never
// reused, so a late notice for a dialog that is already gone finds nothing.
//
// A dialog hidden by the user (Escape, Enter) but not closed shows no box:
// an OK box of it (or of a control inside it) is kept and told when the
// window is shown again, several kept boxes as one.

#include "ui/DialogSeam.h"

#include <QDialog>
#include <QList>
#include <QRect>
#include <utility>
#include <cstdint>

class CMainWnd;
class QMdiSubWindow;

class CChildDialog : public QDialog {
    Q_OBJECT
public:
    // parent: the view, which receives the close notice.
    explicit CChildDialog(QWidget *view);
    ~CChildDialog() override;

    std::uintptr_t handle() const { return m_nHandle; }
    // The dialog of a handle, or null when that dialog's window no longer
    // exists (the object may still wait for its workers).
    static CChildDialog *fromHandle(std::uintptr_t handle);
    // The window is destroyed: from now on its handle finds nothing.
    void releaseHandle();

    // The sub-window of the view that frames this dialog, if any.
    QMdiSubWindow *subWindow() const;

    // Whether the close box sends the close notice (the connection dialog
    // only hides itself).
    virtual bool sendsCloseNotice() const { return true; }

    // Workers: a dialog that starts threads asks them to stop here and
    // reports through canRelease() when none of them can touch it any more.
    // The view releases the object only then, except when the program ends:
    // the view then asks every dialog to stop and deletes them without
    // waiting, so a dialog's own destructor must join its workers.
    virtual void stopWorkers() {}
    virtual bool canRelease() const { return true; }

    // Where the view places the dialog's window when it opens (position and
    // size of the whole child window); a null rectangle keeps the view's choice.
    virtual QRect initialGeometry() const { return QRect(); }
    // Whether the window's frame has a maximise box.
    virtual bool hasMaximizeBox() const { return false; }

    // The window may be enlarged past its present (template) size, never
    // made smaller: grow takes the extra room, the controls below it move
    // down and those right of it move right, the others stay. Call once all
    // controls exist; grown() runs after each such layout.
    void growWith(QWidget *grow);

    void done(int r) override;

    // The dialog that holds parent (parent itself or an ancestor) when that
    // dialog is hidden by the user and its close steps have not run; null
    // otherwise.
    static CChildDialog *hiddenOwner(const QWidget *parent);
    // Keeps a box until the window is shown again.
    void tellWhenShown(const MessageBoxRequest &box);
    bool hasHeldBoxes() const { return !m_heldBoxes.isEmpty(); }

    // The program ends while this window exists, shown or hidden: the steps
    // of its close box run now, as when the user closes it, unless they ran
    // already. No close notice is posted: the view goes with the main window.
    void closeWithProgram();

protected:
    // Escape or Enter is about to hide the window, which nothing in the
    // program can show again: a window whose work must not go on unseen (a
    // motor turning that only its 停止 can end) ends it here. false keeps
    // the window shown (the work could not be ended; the window told why).
    virtual bool mayHide() { return true; }

    // Runs before the close notice is posted (stop a timer, the motor, ...),
    // and when the program ends (closeWithProgram); once per window.
    virtual void onCloseBox() {}

    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    virtual void grown() {}

    CMainWnd *m_pMainWnd = nullptr; // the main frame, taken at initialisation
    // The view the window is made for (its parent only once framed).
    QWidget *view() const { return m_pView; }

private:
    void runCloseSteps();
    void tellHeldBoxes();

    QWidget *m_pView;
    std::uintptr_t m_nHandle;
    bool m_bCloseStepsRan = false;
    bool m_bShown = false; // shown at least once
    QList<MessageBoxRequest> m_heldBoxes;
    // growWith(): the template size and each control's template rectangle.
    QWidget *m_pGrow = nullptr;
    QSize m_baseSize;
    QList<std::pair<QWidget *, QRect>> m_basePlaces;
};
