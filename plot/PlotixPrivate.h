#pragma once
// Inside of the Plotix widget: model, last layout, layers and drag state.

#include "PlotixLayout.h"
#include "PlotixPaint.h"
#include "PlotixState.h"

#include <QCursor>
#include <QFont>
#include <QImage>
#include <QPoint>

struct PlotixPrivate {
    PlotixState st;
    PlotixLayout layout; // of the last refresh
    QImage grid, trace, overlay, compose;
    QFont fontLabel, fontCaption;
    TraceScratch scratch;
    TextCache texts;
    bool dragging = false; // a zoom rectangle is being dragged
    QPoint dragStart, dragEnd;
    QCursor savedCursor;
    bool cursorSaved = false;
};
