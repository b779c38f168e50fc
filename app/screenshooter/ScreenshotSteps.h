#pragma once
// What axtune_screenshot does in a window before it takes the picture:
// type into a control (choose a tab by its text), click it, press it and
// hold it down, wait until it shows a text (a table: the text of its first
// cell), let a time pass ("PATH=MS", the control there), resize the child
// window that holds it ("WxH", moved to the view's top-left corner); on a plot, choose an entry of its context menu,
// place the cursors on a channel's peak or drag a zoom rectangle (see
// ScreenshotPlot.h); or write a picture of the main window now. A control is
// named by the object names (control ids) on its way down from the main
// window, separated by '/', e.g. "148/1035": edit 1035 of page 148. The
// first control of that name below the previous one is taken.

#include <QList>
#include <QString>
#include <functional>

class QWidget;

struct ScreenshotStep {
    // Enabled: waits until the control can be used (a button enabled again
    // at the end of a long run, such as the tuning page's 应用).
    enum Kind { Set, Click, Wait, Enabled, Pause, Resize, Hold, Menu, Cursors, Drag, Shot };
    Kind kind;
    QString path; // Shot: the picture's file
    // Set: the text typed or the entry (tab) chosen; Wait: the text awaited;
    // Pause: milliseconds; Resize: the child window's new size "WxH";
    // Menu: the entry's text; Cursors: the channel, 1..4; Drag: the corners
    // "X0,Y0,X1,Y1" as fractions of the plot's width and height.
    QString text;
};

// Parses "PATH=TEXT" (Set, Wait, Pause, Resize, Menu, Cursors, Drag) or "PATH"
// (Click, Enabled, Hold, Shot); false when malformed.
bool parseScreenshotStep(ScreenshotStep::Kind kind, const QString &arg, ScreenshotStep *step);

// Runs the steps in order on the event loop, then calls done with true, or
// with false (and a message on stderr) when a control is missing or a wait
// lasts beyond a minute (three for Enabled).
void runScreenshotSteps(QWidget *root, const QList<ScreenshotStep> &steps,
                        std::function<void(bool)> done);
