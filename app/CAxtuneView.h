#pragma once
// The view: a gray area on which the child dialogs appear as movable child
// windows, with scroll bars where a window reaches past it. It opens a new
// dialog for each drive command and destroys a dialog shortly after the
// dialog reports that its close box was used.

#include <QMdiArea>
#include <cstdint>

class CChildDialog;

class CAxtuneView : public QMdiArea {
    Q_OBJECT
public:
    explicit CAxtuneView(QWidget *parent = nullptr);
    ~CAxtuneView() override;

    // Frames a new dialog as a child window of the view and shows it.
    void openChildDialog(CChildDialog *dlg);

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
};
