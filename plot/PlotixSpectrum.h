#pragma once
// The plot's spectrum view: for each drawn channel, the magnitude spectrum of
// its records inside the shown time window (the zoomed one when zoomed), as
// level in dB over frequency, with its strongest peaks marked and listed. The
// time view's model is only read; switching back shows it as it was.

#include "plot/PlotixState.h"
#include "dsp/Spectrum.h"

#include <QFont>
#include <QImage>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Peaks marked and listed per channel.
constexpr std::size_t kSpectrumPeaks = 3;

struct SpectrumCurve {
    int channel = 0; // 0..3
    QRgb color = 0;
    dsp::Spectrum spectrum;       // empty: too few samples in the window
    std::vector<dsp::Peak> peaks; // strongest first
};

struct SpectrumView {
    // Samples per second, or per real unit of the time axis when its unit is
    // not one of time; 0 when the plot has no usable sample interval.
    double sampleRate = 0;
    bool inHz = false; // the time axis is in a known unit of time
    std::vector<SpectrumCurve> curves; // the drawn channels, in order
    double topDb = 0, bottomDb = -100; // the level axis
    // The legend: per channel its peaks ("CH1 700.0 Hz -6.0 dB"), or why it
    // has no curve.
    QStringList legend;
};

// Seconds per real unit of a time axis caption such as "时间(ms)", taken from
// the unit in its last parentheses (or the whole text): s, ms, us, µs, ns.
std::optional<double> secondsPerUnit(const QString &xUnits);

// The spectra of the records first .. first + count - 1 of each drawn channel.
// Lost records (NaN) and values beyond a float are gaps, never zeros.
SpectrumView computeSpectrumView(const PlotixState &st, int first, int count);

// Draws the view over the display rectangle of the layer.
void paintSpectrumView(QImage &img, const PlotixState &st, const SpectrumView &view, const QFont &font);
