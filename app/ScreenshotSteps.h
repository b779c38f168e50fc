#pragma once
// What axtune_screenshot does in a window before it takes the picture:
// type into a control, click it, or wait until it shows a text. A control is
// named by the object names (control ids) on its way down from the main
// window, separated by '/', e.g. "148/1035": edit 1035 of page 148. The
// first control of that name below the previous one is taken.

#include <QList>
#include <QString>
#include <functional>

class QWidget;

struct ScreenshotStep {
    enum Kind { Set, Click, Wait };
    Kind kind;
    QString path;
    QString text; // Set: the text typed or the entry chosen; Wait: the text awaited
};

// Parses "PATH=TEXT" (Set, Wait) or "PATH" (Click); false when malformed.
bool parseScreenshotStep(ScreenshotStep::Kind kind, const QString &arg, ScreenshotStep *step);

// Runs the steps in order on the event loop, then calls done with true, or
// with false (and a message on stderr) when a control is missing or a wait
// lasts beyond a minute.
void runScreenshotSteps(QWidget *root, const QList<ScreenshotStep> &steps,
                        std::function<void(bool)> done);
