#pragma once
// Answers every modal window of the program during a soak through the
// dialog seam and counts them: a message box gets OK (else No, else Cancel),
// file, colour and other modal dialogs are cancelled. The first time a text
// shows, it is printed; the end prints how often each came.

#include <QMap>
#include <QString>

class SoakBoxes {
public:
    SoakBoxes();
    ~SoakBoxes();

    int count() const { return m_count; }
    // Boxes shown so far with their caption and text, most frequent first.
    void printSummary() const;

private:
    void seen(const QString &what);

    int m_count = 0;
    QMap<QString, int> m_texts;
};
