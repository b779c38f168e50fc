#pragma once
// Answers every modal window of the program while a test runs: message boxes
// are recorded and answered from a queue; a box that no test queued an answer
// for is recorded as unexpected (answered No/Cancel) and fails the test in
// cleanup. Other modal dialogs go to onModal, or count as unexpected too.

#include "ui/DialogSeam.h"

#include <QList>
#include <QStringList>
#include <functional>

class DialogInterceptor {
public:
    struct Box {
        QString text;
        QString caption;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };

    DialogInterceptor();
    ~DialogInterceptor();

    // The next box shown is answered with this button.
    void answerNext(QMessageBox::StandardButton button) { m_answers << button; }

    const QList<Box> &boxes() const { return m_boxes; }
    void clearBoxes() { m_boxes.clear(); }
    // Texts of boxes shown without a queued answer, and modal dialogs shown
    // without a handler.
    const QStringList &unexpected() const { return m_unexpected; }
    // Forgets queued answers and records; returns what was unexpected.
    QStringList reset();

    std::function<int(QDialog *)> onModal;
    std::function<QString(const FileDialogRequest &)> onFileDialog;
    std::function<QColor(const ColorDialogRequest &)> onColorDialog;

private:
    QList<QMessageBox::StandardButton> m_answers;
    QList<Box> m_boxes;
    QStringList m_unexpected;
};
