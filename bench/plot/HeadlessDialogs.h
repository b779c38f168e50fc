#pragma once
// The plot's modal windows in a headless tool: nobody could answer one, so
// a message box or colour dialog ends the tool with a message instead of
// waiting for ever.

#include "plot/Plotix.h"

#include <cstdio>
#include <cstdlib>

inline void endOnPlotDialogs(const char *tool)
{
    PlotixDialogs d;
    d.messageBox = [tool](QWidget *, const QString &text, const QString &caption, QMessageBox::Icon) {
        std::fprintf(stderr, "%s: unexpected message box \"%s\": %s\n", tool, qPrintable(caption),
                     qPrintable(text));
        std::exit(1);
    };
    d.chooseColor = [tool](QWidget *, const QColor &) -> std::optional<QColor> {
        std::fprintf(stderr, "%s: unexpected colour dialog\n", tool);
        std::exit(1);
    };
    Plotix::setDialogs(std::move(d));
}
