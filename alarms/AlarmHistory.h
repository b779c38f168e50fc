#pragma once
// The alarm history: every alarm code a drive reported to the alarm window or
// the command line, with when it was first seen and when it was gone (or that
// it is still active), the drive (port, station) and its model. One row a
// line, tab-separated, in $XDG_DATA_HOME/Axtune/alarm-history.tsv:
//
//     first seen  cleared (or "-")  port  station  model  code  name
//
// Times are local ISO 8601 with their offset from UTC. A code reported again
// while its row is still active stays one row; a row is cleared at the first
// read of its drive that no longer reports the code (after 清除 or not). A
// read that failed says nothing about the codes and changes no row.
//
// The file is rewritten whole under another name and renamed (QSaveFile), so
// a write cut short never leaves a half line; writers of two processes take
// turns through a lock file beside it. Read back leniently: a line that does
// not parse is counted and kept as it was (a last line cut short, which a
// line end could make look whole, is kept behind "# cut short: " so it stays
// unread). At most kMaxRows lines are kept,
// the oldest dropped. Plain code: results are values, never a box.

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace alarmhistory {

constexpr int kMaxRows = 5000;

struct Entry {
    QDateTime firstSeen;
    std::optional<QDateTime> cleared; // none: still active
    QString port;
    int station = 0;
    QString model;
    QString code; // "AL-12"
    QString name; // from the alarm table, empty when it has none
};

// One line of the file, each part as read; entry is empty for a line that
// does not parse.
struct Line {
    QByteArray raw;
    std::optional<Entry> entry;
    bool cut = false; // the file's last line, without its line end
};

struct Contents {
    QList<Line> lines; // in the file's order, the oldest first
    int damaged = 0;   // lines that did not parse
    QList<Entry> entries() const;
};

// A code the drive reports now, with its name from the alarm table.
struct Seen {
    QString code;
    QString name;
};

// $XDG_DATA_HOME/Axtune/alarm-history.tsv (~/.local/share/Axtune/...).
QString HistoryPath();

// The file's line of an entry, without its line end; tabs and line breaks in
// the texts become blanks.
QByteArray FormatLine(const Entry &e);
std::optional<Entry> ParseLine(QByteArrayView line);
// The whole text of a file; a last line without its line end was cut short
// and counts as damaged.
Contents Parse(const QByteArray &text);

struct ReadResult {
    Contents contents;
    QString error; // the file exists and cannot be read; empty otherwise
};
// A missing file is an empty history.
ReadResult Read(const QString &path);

struct Recorded {
    int opened = 0;  // new rows
    int cleared = 0; // rows that got their clear time
    int damaged = 0; // lines of the file that did not parse (kept)
    QString error;   // the file could not be read or written: nothing changed
};
// One read of a drive: the codes it reports now (code 0, no alarm, is not
// among them). Rows of that drive that are active and not among the codes get
// now as their clear time; codes without an active row get a new one.
Recorded Record(const QString &path, const QString &port, int station, const QString &model,
                const QList<Seen> &active, const QDateTime &now, int maxRows = kMaxRows);

} // namespace alarmhistory
