/*
 * Converts between a plot's four curves and wave file rows. When saving, copyRows takes every
 * point and keepShownRows then trims the rows to the visible window. When showing, beginFile,
 * addRow for each data line and endFile run in that order, because beginFile clears the plot and
 * sets up the storage the values go into; showFile does this for rows already in memory.
 */
#include "wave/WavePlot.h"

#include "plot/Plotix.h"
#include "wave/ChannelSignals.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace waveplot {

void copyRows(Plotix &plot, int interval, wavefile::Content &content)
{
    const unsigned short n = plot.GetPerScreanPoints();
    std::vector<tagMyPoint> pts[wavefile::kChannels];
    // Zero-filled beforehand, so a channel the plot does not copy reads as 0.
    for (auto &p : pts)
        p.assign(n, tagMyPoint{0, 0.0f});
    plot.CopyListPoints(pts[0].data(), pts[1].data(), pts[2].data(), pts[3].data(), n);
    content.rows.assign(n, wavefile::Row{});
    for (unsigned short i = 0; i < n; ++i) {
        wavefile::Row &row = content.rows[i];
        // Widened before multiplying: point 65534 at interval 40000 is 2621360000, too large for
        // an int.
        row.time = std::int64_t(i) * interval;
        for (int ch = 0; ch < wavefile::kChannels; ++ch)
            row.value[size_t(ch)] = pts[ch][i].y;
    }
}

void keepShownRows(const Plotix &plot, wavefile::Content &content)
{
    const auto first = std::size_t(plot.ShownFirstPoint());
    const std::size_t count = std::size_t(plot.ShownPointCount());
    auto &rows = content.rows;
    if (first >= rows.size() || count == 0) {
        rows.clear();
        return;
    }
    // The tail goes first, while first still counts from the original start: of 1000 rows with
    // first 200 and count 300, rows 500..999 go, then 0..199. The min covers a window reaching
    // past the last row.
    rows.erase(rows.begin() + std::ptrdiff_t(std::min(rows.size(), first + count)), rows.end());
    rows.erase(rows.begin(), rows.begin() + std::ptrdiff_t(first));
}

void beginFile(Plotix &plot, const wavefile::Content &c)
{
    plot.Clear();
    plot.SetRangeCHN1(-5, 5, 1);
    plot.SetRangeCHN2(-5, 5);
    plot.SetRangeCHN3(-5, 5);
    plot.SetRangeCHN4(-5, 5);
    std::uint16_t codes[wavefile::kChannels];
    for (int ch = 0; ch < wavefile::kChannels; ++ch)
        codes[ch] = channelsignals::typeCode(c.names[size_t(ch)]);
    plot.SetSelectChannelType(codes[0], codes[1], codes[2], codes[3]);
    // parseHeader has limited the count to 0..65535, so the cast loses nothing.
    plot.CreateDrawBuffer(static_cast<unsigned short>(c.screenPoints));
}

void addRow(Plotix &plot, const wavefile::Content &c, const wavefile::Row &row)
{
    // A missing sample goes in as NaN, as a lost block of a capture does:
    // the plot draws a gap there and its figures skip it.
    const int i = wavefile::pointIndex(row.time, c.interval);
    // Division truncates, so at interval 150 the times 450 and 599 both land on point 3.
    plot.AddValueToArraryCHN1(i, row.value[0]);
    plot.AddValueToArraryCHN2(i, row.value[1]);
    plot.AddValueToArraryCHN3(i, row.value[2]);
    plot.AddValueToArraryCHN4(i, row.value[3]);
}

void endFile(Plotix &plot, const wavefile::Content &c, const QString &xUnits)
{
    const auto points = static_cast<unsigned short>(c.screenPoints);
    // The captions in the windows' language; the file keeps the names.
    using channelsignals::shownName;
    plot.SetCurrentChannel(shownName(c.names[0]), shownName(c.names[1]), shownName(c.names[2]), shownName(c.names[3]));
    plot.SetXRange(0, points, 2);
    plot.SetXRealRange(0, realEnd(c.interval, points));
    plot.SetXUnits(xUnits);
}

void showFile(Plotix &plot, const wavefile::Content &c, const QString &xUnits)
{
    beginFile(plot, c);
    for (const wavefile::Row &row : c.rows)
        addRow(plot, c, row);
    endFile(plot, c, xUnits);
}

void showChannel(Plotix &plot, int channel, bool show)
{
    // A channel outside 0..2 acts on the fourth curve.
    switch (channel) {
    case 0: plot.SetDisplayCHN1(show); break;
    case 1: plot.SetDisplayCHN2(show); break;
    case 2: plot.SetDisplayCHN3(show); break;
    default: plot.SetDisplayCHN4(show); break;
    }
    plot.RefreshDisplay();
}

int realEnd(int interval, int points)
{
    // Multiplied as long long, then clamped: 50000 x 60000 is 3000000000 and becomes INT_MAX.
    return int(std::clamp<long long>((long long)interval * points, INT_MIN, INT_MAX));
}

} // namespace waveplot
