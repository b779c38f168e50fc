#pragma once
// Inside of the Plotix widget: model, last layout, layers and drag state.

#include "plot/PlotixCursor.h"
#include "plot/PlotixLayout.h"
#include "plot/PlotixPaint.h"
#include "plot/PlotixState.h"

#include <QCursor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <memory>
#include <optional>

struct SpectrumView; // PlotixSpectrum.h

struct PlotixPrivate {
    PlotixState st;
    PlotixLayout layout; // of the last refresh
    QImage grid, trace, overlay, compose;
    // What the grid layer holds: the key of its last drawing, or nothing
    // when it was drawn over since (the text message) or is new.
    std::optional<GridKey> gridKey;
    // The grid layer before the last redraw, kept for a step back (zoom in,
    // click out): its key and layout. Only a drawing that covered the whole
    // layer is kept, as its pixels then depend on the key alone.
    QImage spareGrid;
    std::optional<GridKey> spareKey;
    PlotixLayout spareLayout;
    QFont fontLabel, fontCaption;
    TraceScratch scratch;
    TextCache texts;
    bool dragging = false; // a zoom rectangle is being dragged
    QPoint dragStart, dragEnd;
    QCursor savedCursor;
    bool cursorSaved = false;
    CursorState cursors;
    PlotixReference reference; // off (empty) until a run is kept
    int cursorDrag = -1; // the measuring cursor being dragged, or -1
    // The spectrum view, drawn instead of the time view while shown; the
    // time view's state stays as it was and shows again when switched back.
    // The view of its last refresh; null while the time view is shown.
    std::unique_ptr<SpectrumView> spectrum;
    QImage spectrumLayer;
    bool spectrumShown() const { return spectrum != nullptr; }
};
