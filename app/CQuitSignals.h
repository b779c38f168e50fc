#pragma once
// SIGTERM, SIGHUP and SIGINT end the program as the main window's close box
// does, so a trial move is stopped first: the handler only writes the
// signal's number into a pipe, and a socket notifier on the user-interface
// thread closes the window. The previous handlers come back when this object
// goes.

#include <QObject>
#include <QPointer>

#include <csignal>

class QSocketNotifier;
class QWidget;

class CQuitSignals : public QObject {
    Q_OBJECT
public:
    // window: the main window to close; this object is its child.
    explicit CQuitSignals(QWidget *window);
    ~CQuitSignals() override;

    // False when the pipe or a handler could not be set up (the signals
    // then end the program as they would without this object).
    bool installed() const { return m_bInstalled; }

private:
    void onSignal();

    QPointer<QWidget> m_window;
    QSocketNotifier *m_notifier = nullptr;
    int m_fds[2] = {-1, -1};
    struct sigaction m_old[3] = {};
    bool m_bInstalled = false;
};
