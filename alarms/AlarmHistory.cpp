/*
 * Keeps the alarm history as lines of text and turns them into entries and back. Parse splits the
 * text and lets ParseLine read each complete line; one that fails stays as raw bytes, so a rewrite
 * can give it back. Record does its reading and writing under a lock file: it closes or opens rows
 * of one drive and replaces the file only when a row changed. Lines it does not touch are written
 * from their raw bytes, not formatted anew. Failures come back as texts in the results.
 */
#include "alarms/AlarmHistory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cctype>

namespace alarmhistory {

namespace {
// FormatLine writes exactly this many fields and ParseLine refuses any other number, so a change
// here leaves the lines of existing files unread.
constexpr int kFields = 7;
constexpr char kActive[] = "-";
// Put before a line, it spoils the first field, so parseTime refuses the line at each later read.
const QByteArray kCutMark = QByteArrayLiteral("# cut short: ");
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024; // far beyond kMaxRows lines

// The line format has no escapes, so characters that would split a field or a line are replaced by
// blanks and cannot be restored on reading.
QByteArray field(const QString &text)
{
    QString s = text;
    for (QChar &c : s)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return s.toUtf8();
}

QByteArray timeText(const QDateTime &t)
{
    // Qt writes an offset only for a time that carries a fixed one; a plain local time would lose
    // it and be read back in the reader's own zone. Fractions of a second are dropped.
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODate).toUtf8();
}

std::optional<QDateTime> parseTime(const QByteArray &text)
{
    const QDateTime t = QDateTime::fromString(QString::fromUtf8(text), Qt::ISODate);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

// Accepts AL-12, AL--5 and AL-65535, but not AL-, AL-0 or AL-70000.
bool isCode(const QByteArray &code)
{
    if (!code.startsWith("AL-") || code.size() < 4)
        return false;
    // Digits only (a sign at most): toInt would also take blanks around
    // them, and a blank that a rewrite turns into another one changes the code.
    const QByteArray digits = code.mid(3);
    for (qsizetype i = 0; i < digits.size(); ++i)
        if (!(std::isdigit(static_cast<unsigned char>(digits[i])) || (i == 0 && digits[i] == '-' && digits.size() > 1)))
            return false;
    bool ok = false;
    const int n = digits.toInt(&ok);
    // The range spans a 16-bit word read as signed or as unsigned.
    return ok && n >= -32768 && n <= 65535 && n != 0;
}
} // namespace

QList<Entry> Contents::entries() const
{
    QList<Entry> out;
    for (const Line &l : lines)
        if (l.entry)
            out << *l.entry;
    return out;
}

QString HistoryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Axtune/alarm-history.tsv");
}

QByteArray FormatLine(const Entry &e)
{
    const QByteArray parts[kFields] = {timeText(e.firstSeen),
                                       e.cleared ? timeText(*e.cleared) : QByteArray(kActive),
                                       field(e.port),
                                       QByteArray::number(e.station),
                                       field(e.model),
                                       field(e.code),
                                       field(e.name)};
    QByteArray line;
    for (int i = 0; i < kFields; ++i) {
        if (i)
            line += '\t';
        line += parts[i];
    }
    return line;
}

std::optional<Entry> ParseLine(QByteArrayView line)
{
    // split keeps empty fields, so a line without model or name still has seven parts; an empty
    // port is refused below.
    const QList<QByteArray> parts = line.toByteArray().split('\t');
    if (parts.size() != kFields)
        return std::nullopt;
    Entry e;
    const auto first = parseTime(parts[0]);
    if (!first)
        return std::nullopt;
    e.firstSeen = *first;
    if (parts[1] != kActive) {
        const auto cleared = parseTime(parts[1]);
        if (!cleared)
            return std::nullopt;
        e.cleared = *cleared;
    }
    bool ok = false;
    e.station = parts[3].toInt(&ok);
    if (!ok || e.station < 1 || e.station > 247 || parts[2].isEmpty() || !isCode(parts[5]))
        return std::nullopt;
    e.port = QString::fromUtf8(parts[2]);
    e.model = QString::fromUtf8(parts[4]);
    e.code = QString::fromUtf8(parts[5]);
    e.name = QString::fromUtf8(parts[6]);
    return e;
}

Contents Parse(const QByteArray &text)
{
    Contents c;
    qsizetype start = 0;
    while (start < text.size()) {
        // For "a\nb" the first pass finds the line end at 1 and takes "a"; the second finds none
        // and takes the rest, "b", as cut.
        const qsizetype end = text.indexOf('\n', start);
        const bool whole = end >= 0;
        QByteArray raw = text.mid(start, (whole ? end : text.size()) - start);
        start = whole ? end + 1 : text.size();
        if (raw.endsWith('\r'))
            raw.chop(1);
        // Empty lines are neither kept nor counted, so a rewrite drops them.
        if (raw.isEmpty())
            continue;
        Line l;
        l.cut = !whole;
        l.entry = whole ? ParseLine(raw) : std::nullopt;
        l.raw = std::move(raw);
        if (!l.entry)
            ++c.damaged;
        c.lines << std::move(l);
    }
    return c;
}

ReadResult Read(const QString &path)
{
    ReadResult r;
    QFile f(path);
    if (!f.exists())
        return r;
    if (!f.open(QIODevice::ReadOnly)) {
        r.error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return r;
    }
    // Checked before readAll, so an oversized file is not loaded; Record stops on this error too
    // and leaves the file alone.
    if (f.size() > kMaxFileBytes) {
        r.error = QStringLiteral("%1: larger than %2 bytes, not an alarm history").arg(path).arg(kMaxFileBytes);
        return r;
    }
    r.contents = Parse(f.readAll());
    return r;
}

Recorded Record(const QString &path, const QString &port, int station, const QString &model,
                const QList<Seen> &active, const QDateTime &now, int maxRows)
{
    Recorded rec;
    const QString dir = QFileInfo(path).absolutePath();
    // The folder comes first, since the lock file is made in it.
    if (!QDir().mkpath(dir)) {
        rec.error = QStringLiteral("%1: the folder cannot be made").arg(dir);
        return rec;
    }
    QLockFile lock(path + QStringLiteral(".lock"));
    // Waits up to five seconds. The lock is held until the function returns, so no other writer
    // that takes it can change the file between the read and the commit.
    if (!lock.tryLock(5000)) {
        rec.error = QStringLiteral("%1: held by another program").arg(path);
        return rec;
    }
    ReadResult read = Read(path);
    // Going on with an empty history here would replace the unread file by one that holds just the
    // new rows.
    if (!read.error.isEmpty()) {
        rec.error = read.error;
        return rec;
    }
    Contents &c = read.contents;
    rec.damaged = c.damaged;
    // The port as the file holds it (blanks for tabs), so a drive matches its rows.
    const QString portKey = QString::fromUtf8(field(port));
    auto ofDrive = [&](const Entry &e) { return e.port == portKey && e.station == station; };

    QList<QString> stillActive;
    for (Line &l : c.lines) {
        if (!l.entry || l.entry->cleared || !ofDrive(*l.entry))
            continue;
        const bool reported = std::any_of(active.begin(), active.end(),
                                          [&](const Seen &s) { return s.code == l.entry->code; });
        if (reported) {
            stillActive << l.entry->code;
        } else {
            l.entry->cleared = now;
            // raw is what gets written, so it has to follow the change of the entry.
            l.raw = FormatLine(*l.entry);
            ++rec.cleared;
        }
    }
    for (const Seen &s : active) {
        // With AL-12 open in the file and AL-12 and AL-7 reported, only AL-7 gets a new row.
        if (stillActive.contains(s.code))
            continue;
        stillActive << s.code; // a code reported twice opens one row
        Entry e;
        e.firstSeen = now;
        e.port = port;
        e.station = station;
        e.model = model;
        e.code = s.code;
        e.name = s.name;
        Line l;
        l.raw = FormatLine(e);
        l.entry = ParseLine(l.raw); // as it will be read back
        c.lines << std::move(l);
        ++rec.opened;
    }
    // Repeated reads of a drive with the same alarms leave the file as it is, even when it holds
    // more than maxRows lines.
    if (rec.opened == 0 && rec.cleared == 0)
        return rec;
    // Damaged lines count too, and the oldest go even if still active: 4999 lines and two new ones
    // make 5001, so with 5000 allowed one is dropped. A maxRows below 1 is taken as 1.
    const qsizetype drop = std::max<qsizetype>(0, c.lines.size() - std::max(1, maxRows));
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        rec.error = QStringLiteral("%1: %2").arg(path, out.errorString());
        rec.opened = rec.cleared = 0;
        return rec;
    }
    QByteArray text;
    for (qsizetype i = drop; i < c.lines.size(); ++i)
        text += (c.lines[i].cut ? kCutMark + c.lines[i].raw : c.lines[i].raw) + '\n';
    out.write(text);
    // commit also fails when an earlier write did, and the old file then stays; the counts go back
    // to 0 to match it.
    if (!out.commit()) {
        rec.error = QStringLiteral("%1: %2").arg(path, out.errorString());
        rec.opened = rec.cleared = 0;
    }
    return rec;
}

} // namespace alarmhistory
