#pragma once
// Answers every modal window of the program during a soak through the
// dialog seam and counts them: a message box gets OK (else No, else Cancel),
// file, colour and other modal dialogs are cancelled. The first time a text
// shows, it is printed; the end prints how often each came.
//
// A box stays open for readTime() first, with the event loop running as
// under a real modal box: timers fire, workers' posts arrive, the line
// hangs up or comes back meanwhile.

#include <QHash>
#include <QMap>
#include <QString>

#include <chrono>
#include <functional>

class QWidget;

class SoakBoxes {
public:
    SoakBoxes();
    ~SoakBoxes();

    // How long the user reads the next box (0: answered at once).
    std::function<std::chrono::milliseconds()> readTime;

    int count() const { return m_count; }
    // Message boxes shown over this window or one of its controls.
    int countFor(const QWidget *window) const { return m_byWindow.value(window); }
    // Boxes shown so far with their caption and text, most frequent first.
    void printSummary() const;

private:
    void seen(const QString &what);
    void read();

    int m_count = 0;
    QHash<const QWidget *, int> m_byWindow; // every ancestor of a box's parent
    QMap<QString, int> m_texts;
};
