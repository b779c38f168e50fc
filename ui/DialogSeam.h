#pragma once
// Every modal window of the program goes through this one seam: message
// boxes, file and colour dialogs, and other modal dialogs (the About box).
// Normally each is shown by Qt; a test installs hooks that record and answer
// them instead, so nothing ever waits for a person.

#include <QColor>
#include <QMessageBox>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

// The application title: caption of every box that has none of its own.
inline const QString kAppTitle = QStringLiteral("Axtune");

struct MessageBoxRequest {
    QWidget *parent = nullptr;
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
};

struct FileDialogRequest {
    enum Mode { Open, Save };
    QWidget *parent = nullptr;
    Mode mode = Open;
    QString title;
    QString directory;
    QString filter;        // "Wave Files(*.csv);;All Files(*.*)"
    QString defaultSuffix; // "csv"
};

struct ColorDialogRequest {
    QWidget *parent = nullptr;
    QColor initial;
};

struct DialogHooks {
    std::function<QMessageBox::StandardButton(const MessageBoxRequest &)> messageBox;
    std::function<QString(const FileDialogRequest &)> fileDialog; // empty: cancelled
    std::function<QColor(const ColorDialogRequest &)> colorDialog; // invalid: cancelled
    std::function<int(QDialog *)> modalDialog;                    // the exec() result
};

// Replaces the hooks; unset members fall back to the real dialogs.
void setDialogHooks(const DialogHooks &hooks);
void clearDialogHooks();

// Shows a message box; an empty caption shows the application title. An OK
// box of a child window the user hid is kept until it is shown again
// (CChildDialog) and gives OK at once.
QMessageBox::StandardButton AxMessageBox(QWidget *parent, const QString &text,
                                         const QString &caption = QString(),
                                         QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                         QMessageBox::Icon icon = QMessageBox::NoIcon);

// The width a box's frame needs to show its whole caption, and the box made
// at least that wide (a caption is never cut to "…").
int titleWidth(const QWidget &box);
void fitTitle(QMessageBox &box);

QString AxFileDialog(const FileDialogRequest &request);
QColor AxColorDialog(const ColorDialogRequest &request);
// Runs a modal dialog to its end and returns its result code.
int AxExecModal(QDialog *dialog);
