#pragma once
// Jog (点动) on the trial run window: two buttons that turn the motor forward
// or in reverse at the 运行参数 page's speed for as long as one is held.
//
// The drive jogs by the trial move without end: travel 0 (registers 97 and
// 98 at 0) at the page's speed, its sign the direction, and the run word;
// the stop word ends it. Releasing the button, the button losing the focus,
// the program or the window losing the screen (inactive, hidden, closed), a
// keep-alive that fails or finds an alarm, and a refused or lost reply to
// the run word all end the jog. Whatever the jog wrote before the run word
// (travel, speed, the drive's communication time-out) goes back to what the
// drive held before, once the stop word has landed.
//
// Dead-man on the link: for the jog's duration the drive's communication
// time-out (P4-06) is short and a keep-alive read goes out every 50 ms, so
// a cable pulled while jogging trips the drive (AL-21) instead of leaving the
// motor turning. While the stop word cannot land the time-out stays set:
// it is then the one thing that still stops the motor.
//
// Everything runs on the UI thread (the keep-alive on a timer); a box is
// shown only after the jog's state is settled, so that the timer or a focus
// change during the box cannot start a second end.

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class CLinkport;
class CRunParamPage;
class QPushButton;
class QTimer;
class QWidget;

class CJogControl : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<CLinkport *()> link; // the main frame's link, may be null
        std::function<bool()> mayStart;    // false while the window's trial move may run
    };

    // The two buttons are children of window; the caller places them.
    CJogControl(QWidget *window, CRunParamPage *page, Hooks hooks);
    ~CJogControl() override;

    QPushButton *forwardButton() const { return m_btn[0]; }
    QPushButton *reverseButton() const { return m_btn[1]; }

    // A jog runs, or its stop word has not landed yet.
    bool active() const { return m_state != State::Idle; }
    bool boxOpen() const { return m_bBoxOpen; }
    // Ends a jog (the stop word, then the drive's settings back); false,
    // told in a box, while the stop word cannot land.
    bool end();

    // The communication time-out a jog sets (ms) and the keep-alive's period.
    // Twice the link's reply time-out (200 ms): a reply lost on a noisy line
    // keeps the program silent that long before its next request, which
    // must not trip the drive; a pulled cable stops the motor within it.
    static constexpr std::int16_t kJogWatchdogMs = 400;
    static constexpr int kKeepAliveMs = 50;

signals:
    void activeChanged(bool active);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    enum class State { Idle, Jogging, StopFailed };

    // direction +1 forward, -1 reverse.
    void start(int direction);
    void keepAlive();
    // The stop word, then the settings back; why (when not empty) says what
    // ended the jog and goes into the one box. False while the stop word
    // could not land.
    bool finish(const QString &why);
    // Writes back what the jog changed; the lines of what could not be.
    QStringList restore(CLinkport &l);
    void setState(State s);
    // Shows a box; false when this object went away meanwhile.
    bool tell(const QString &text);

    QWidget *m_window;
    CRunParamPage *m_page;
    Hooks m_hooks;
    std::array<QPushButton *, 2> m_btn{};
    QTimer *m_keepAlive = nullptr;
    State m_state = State::Idle;
    bool m_bBoxOpen = false;
    // What the drive held before the jog wrote: travel and speed (97..99),
    // and the communication time-out (86); set while they are to go back.
    std::optional<std::array<std::int16_t, 3>> m_savedMove;
    std::optional<std::int16_t> m_savedWatchdog;
};
