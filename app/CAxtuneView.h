#pragma once
// The view: a gray area on which the child dialogs appear as movable child
// windows, with scroll bars where a window reaches past it. It opens a new
// dialog for each drive command and destroys a dialog shortly after the
// dialog reports that its close box was used. It keeps each kind of
// window's choices for the next window of that kind (CWindowChoices).

#include <QList>
#include <QMdiArea>
#include <QPointer>
#include <cstdint>

class CChildDialog;
class QMdiSubWindow;

class CAxtuneView : public QMdiArea {
    Q_OBJECT
public:
    explicit CAxtuneView(QWidget *parent = nullptr);
    ~CAxtuneView() override;

    // Frames a new dialog as a child window of the view and shows it: alone
    // at its template's place, else cascaded from the window opened last
    // (one title bar down and right), never exactly over another window.
    void openChildDialog(CChildDialog *dlg);

    // The child windows on screen, in the order they were opened (the 窗口
    // menu's list).
    QList<QMdiSubWindow *> openWindows() const;
    // Brings a child window to the front (restored when minimised) and
    // gives it the focus.
    void raiseWindow(QMdiSubWindow *frame);

    // The program ends: every child window, shown or hidden, runs the steps
    // of its own close box (a trial run stops its motor) before the main
    // window goes.
    void closeChildDialogs();

    // Delay between the close notice and the destruction of the window.
    static constexpr int kCloseDelayMs = 50;

public slots:
    void OnConnect();
    void OnParameters();
    void OnTrialRun();
    void OnWaveMonitor();
    void OnAlarms();
    void OnExit();

protected:
    bool event(QEvent *e) override;

private:
    void OnChildDialogClosed(std::uintptr_t handle);
    void releaseWhenIdle(CChildDialog *dlg);
    void placeCascaded(QMdiSubWindow *frame);

    QList<QPointer<QMdiSubWindow>> m_opened; // opening order, oldest first
};
