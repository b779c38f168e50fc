// Plotix measuring cursors, reference run and export: where the cursors
// stand and what they measure, the kept run drawn under the live traces, the
// picture on screen and the records of the shown time window.

#include "plot/Plotix.h"

#include "plot/PlotixPrivate.h"

#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <utility>

void Plotix::moveCursorTo(int k, int px)
{
    // The middle of the pixel column, so the line is drawn where the click was.
    const PlotixState &st = d->st;
    SetCursorPosition(k, st.m_fXMin[st.m_nZoom] + (float(px - st.m_rcPlot.left) + 0.5f) * st.m_fXPerPixel);
}

void Plotix::SetCursorPosition(int k, float x)
{
    if (k < 0 || k > 1)
        return;
    d->cursors.x[k] = rangeValue(x);
    d->cursors.placed[k] = true;
    d->cursors.shown[k] = true;
    update(d->st.m_rcScreen.toQRect());
}

float Plotix::GetCursorPosition(int k) const { return k < 0 || k > 1 ? 0.0f : d->cursors.x[k]; }

void Plotix::ShowCursor(int k, bool show)
{
    if (k < 0 || k > 1)
        return;
    CursorState &c = d->cursors;
    if (show && !c.placed[k]) {
        // First shown: a third (A) or two thirds (B) across the shown window.
        const int L = d->st.m_nZoom;
        const float lo = d->st.m_fXMin[L], hi = d->st.m_fXMax[L];
        c.x[k] = rangeValue(lo + (hi - lo) * (k == 0 ? 1.0f / 3 : 2.0f / 3));
        c.placed[k] = true;
    }
    c.shown[k] = show;
    update(d->st.m_rcScreen.toQRect());
}

bool Plotix::IsCursorShown(int k) const { return k >= 0 && k <= 1 && d->cursors.shown[k]; }

PlotixFigures Plotix::GetCursorFigures(int channel) const
{
    if (channel < 1 || channel > kPlotChannels)
        return {};
    const PlotixState &st = d->st;
    return cursorFigures(st.m_pPoints[channel - 1].get(), st.m_nPoints, d->cursors.x[0], d->cursors.x[1],
                         st.m_fPointScale);
}

QImage Plotix::GetPicture(QSize size)
{
    const PlotixState &st = d->st;
    if (d->spectrumShown() ? d->spectrumLayer.isNull() : d->grid.isNull())
        RefreshDisplay();
    QImage frame;
    if (d->spectrumShown()) {
        frame = d->spectrumLayer;
    } else {
        frame = QImage(d->grid.size(), d->grid.format());
        composeFrame(frame, d->grid, d->trace, st.m_rcPlot);
        paintCursors(frame, st, d->cursors, d->fontLabel);
    }
    // The display rectangle's part of the layers (they start at the origin).
    const QRect shown = st.m_rcScreen.toQRect() & frame.rect();
    QImage out = frame.copy(shown);
    if (size.isValid() && !size.isEmpty() && size != out.size())
        out = out.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return out;
}

bool Plotix::SavePicture(QString path, QSize size)
{
    const QImage img = GetPicture(size);
    if (img.isNull())
        return false;
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && img.save(&f, "PNG") && f.commit();
}

namespace {

// Records first..last of n inside the window lo..hi (either order), as a
// first index and a count.
std::pair<int, int> shownRecords(float lo, float hi, int n)
{
    if (hi < lo)
        std::swap(lo, hi);
    const double first = std::max(0.0, std::ceil(double(lo)));
    const double last = std::min(double(n) - 1, std::floor(double(hi)));
    if (!(first <= last))
        return {0, 0};
    return {int(first), int(last - first) + 1};
}

} // namespace

int Plotix::ShownFirstPoint() const
{
    const int L = d->st.m_nZoom;
    return shownRecords(d->st.m_fXMin[L], d->st.m_fXMax[L], d->st.m_nPoints).first;
}

int Plotix::ShownPointCount() const
{
    const int L = d->st.m_nZoom;
    return shownRecords(d->st.m_fXMin[L], d->st.m_fXMax[L], d->st.m_nPoints).second;
}

void Plotix::KeepAsReference()
{
    const PlotixState &st = d->st;
    for (int c = 0; c < kPlotChannels; ++c) {
        std::vector<tagMyPoint> &v = d->reference.pts[c];
        v.clear();
        if (st.isDrawn(c))
            v.assign(st.m_pPoints[c].get(), st.m_pPoints[c].get() + st.m_nPoints);
    }
    RefreshDisplay();
}

void Plotix::ClearReference()
{
    d->reference = PlotixReference();
    RefreshDisplay();
}

bool Plotix::HasReference() const { return !d->reference.empty(); }

void Plotix::FitReference()
{
    for (int c = 0; c < kPlotChannels; ++c)
        for (const tagMyPoint &p : d->reference.pts[c])
            d->st.autoRange(c, p.y);
}
