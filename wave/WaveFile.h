#pragma once
// The wave file: the curves of a plot as a CSV text file in GBK, written and
// read as plain data here, for every window that plots and for tools.
//
//   Time,2026-12-24 9:5:7            saving time, no leading zeros
//   Interval(ms),150                 sample interval
//   FullScreanPoints,1000            points per channel of the plot buffers
//   RealPoints,1000                  n, the number of data lines
//   TypeCHN1,电机位置  (.. TypeCHN4)  the channels' signal names
//   Time(ms),ValCHN1,ValCHN2,ValCHN3,ValCHN4
//   300,1.500000,0.000000,-2.250000,0.000000,     n lines, each ending in a comma
//
// Every line ends with CR LF. A reader goes by line number, not by the keys,
// and takes the text after a header line's first comma as its value. A
// sample that is missing (a block the drive did not deliver) is an empty
// field and reads back as NaN, as do "nan" and "inf"; the plot leaves a gap
// there and every figure skips it.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace wavefile {

constexpr int kChannels = 4;
constexpr int kHeaderLines = 9;

struct Row {
    std::int64_t time = 0; // in units of the interval's (ms for the wave monitor)
    std::array<float, kChannels> value{}; // NaN: a missing sample
};

struct Content {
    QDateTime savedAt;     // line 1: written from it, ignored when read
    int interval = 0;      // line 2
    int screenPoints = 0;  // line 3: 0..65535
    int realPoints = 0;    // line 4: when writing rows.size() is written instead
    std::array<QString, kChannels> names; // lines 5..8
    // Writing only: a channel whose flag is false leaves its value fields
    // empty (its comma is still written).
    std::array<bool, kChannels> written{true, true, true, true};
    std::vector<Row> rows; // lines 10 ..
};

// The file's bytes. A value that is no number (a missing sample) is written
// as an empty field.
QByteArray format(const Content &content);

// Reads a whole file, GBK or UTF-8. Refuses (false, with a message for the
// user) a file that ends before its data lines begin, whose interval is 0 or
// whose point count does not fit 0..65535. Empty data lines are skipped.
// A value field that is empty, absent (the line ends before it), "nan" or
// "inf" is a missing sample (NaN); other text that is no number reads as 0.
bool parse(QByteArrayView bytes, Content &out, QString *error);

// The parts of parse, for a reader that takes a file a line at a time
// (WaveStream). The header: the first count (at most nine) lines without
// their line ends; fills every field of out but the rows, and tells in utf8
// whether the file's text is UTF-8 (its header is), else GBK.
bool parseHeader(const std::array<std::string_view, kHeaderLines> &lines, int count, Content &out,
                 QString *error, bool *utf8 = nullptr);
// One data line without its line end; the caller skips empty lines.
Row parseRow(std::string_view line);

// Writes through a temporary file that replaces path only once everything is
// written: a failure leaves the previous file as it was.
bool save(const QString &path, const Content &content, QString *error);
bool load(const QString &path, Content &out, QString *error);

// What a plotting window asks of a file beyond parse's checks.
struct PlotRules {
    // The window keeps its interval in 16 bits: the file's interval must be
    // above 0 and fit them (1..32767), whatever its low bits.
    bool interval16Bits = false;
    // Data lines before time 0 (no point index of 0 or above) are dropped,
    // so they neither show nor widen the channels' scales.
    bool dropBeforeZero = false;
};

// Applies rules to a parsed file: the message the user sees when the file
// cannot be shown under them ("非法采样间隔:N", the file's own interval),
// otherwise nothing, and content as the window takes it.
std::optional<QString> applyPlotRules(Content &content, const PlotRules &rules);

// What is wrong with a path chosen in a wave file dialog, as the message the
// user sees ("非法路径:..." or "非法文件扩展名:..."); nothing for a usable one.
std::optional<QString> pathProblem(const QString &path);

// The point index of a data line's time: time / interval truncated toward
// zero, or -1 (no point) when that lies outside the int range.
int pointIndex(std::int64_t time, int interval);

} // namespace wavefile
