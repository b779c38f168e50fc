// Plotix spectrum view: switching between the time view and the spectrum of
// the shown time window, and its refresh.

#include "plot/Plotix.h"

#include "plot/PlotixPrivate.h"
#include "plot/PlotixSpectrum.h"

void Plotix::ShowSpectrum(bool show)
{
    if (show == d->spectrumShown())
        return;
    // A drag under way belongs to the view it began in: it ends here.
    d->dragging = false;
    d->cursorDrag = -1;
    if (d->cursorSaved) {
        setCursor(d->savedCursor);
        d->cursorSaved = false;
    }
    if (show) {
        d->spectrum = std::make_unique<SpectrumView>();
    } else {
        d->spectrum.reset();
        d->spectrumLayer = QImage();
    }
    RefreshDisplay();
}

bool Plotix::IsSpectrumShown() const { return d->spectrumShown(); }

void Plotix::refreshSpectrum()
{
    // The window of the time view's zoom level: the zoomed range when zoomed.
    *d->spectrum = computeSpectrumView(d->st, ShownFirstPoint(), ShownPointCount());
    if (d->spectrumLayer.isNull() || d->spectrumLayer.size() != plotLayerSize(d->st.m_rcScreen))
        d->spectrumLayer = newPlotLayer(d->st.m_rcScreen);
    paintSpectrumView(d->spectrumLayer, d->st, *d->spectrum, d->fontLabel);
    update(d->st.m_rcScreen.toQRect());
}
