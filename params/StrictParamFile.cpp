/*
 * Turns the bytes of a parameter file or of standard input into checked values by address. Load
 * gathers the bytes up to a limit and hands them to Parse, which decodes them and walks through
 * the text line by line. The first line that breaks a rule ends the walk with its message. Values
 * collect in a local Contents and reach the caller only after the last line has passed.
 */
#include "params/StrictParamFile.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

namespace strictparamfile {

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

QStringView trimmed(QStringView s)
{
    while (!s.isEmpty() && isBlank(s.front()))
        s = s.sliced(1);
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    return s;
}

// ASCII digits only (a full-width digit is no digit of this file), with an
// optional sign where allowed. Long runs of digits saturate: they are out of
// every range anyway.
std::optional<qint64> decimal(QStringView s, bool sign)
{
    bool negative = false;
    if (sign && !s.isEmpty() && (s.front() == u'+' || s.front() == u'-')) {
        negative = s.front() == u'-';
        s = s.sliced(1);
    }
    // An empty side of the "=" and a sign without digits both end here, so "5=" and "5=-" are
    // refused rather than read as 0.
    if (s.isEmpty())
        return std::nullopt;
    qint64 n = 0;
    for (QChar c : s) {
        if (!isDigit(c))
            return std::nullopt;
        // The cap of 2147483648 is applied after each digit, so n * 10 stays far inside 64 bits
        // however long the run is. The capped number still fails the 16-bit check in Parse, with
        // either sign.
        n = std::min<qint64>(n * 10 + (c.unicode() - u'0'), std::numeric_limits<std::int32_t>::max() + 1LL);
    }
    return negative ? -n : n;
}

// The line as a message shows it: control characters as \xNN, a long line cut.
QString shown(QStringView line)
{
    constexpr qsizetype kShown = 60;
    QString s;
    for (QChar c : line.first(std::min(line.size(), kShown))) {
        // A tab inside the line, for example, is shown as \x09.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            s += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            s += c;
    }
    if (line.size() > kShown)
        s += QStringLiteral("...");
    return s;
}

// The text of the bytes: UTF-16 by its byte order mark, else UTF-8 with its
// mark skipped. Bytes that are no UTF-8 become replacement characters, which
// only a comment may hold.
QString decode(QByteArrayView bytes)
{
    const auto starts = [&](const char *mark, qsizetype n) {
        // The length is cut to what is there, so a file shorter than the mark compares unequal
        // instead of being read past its end.
        return bytes.first(std::min(n, bytes.size())) == QByteArrayView(mark, n);
    };
    if (starts("\xFF\xFE", 2))
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes.sliced(2));
    if (starts("\xFE\xFF", 2))
        return QStringDecoder(QStringDecoder::Utf16BE)(bytes.sliced(2));
    if (starts("\xEF\xBB\xBF", 3))
        bytes = bytes.sliced(3);
    return QString::fromUtf8(bytes);
}

} // namespace

bool Parse(QByteArrayView bytes, const QString &name, const CParamSlots &table, int count,
           Contents &contents, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString text = decode(bytes);
    // ASCII text in UTF-16 has a zero byte beside each character. Without a mark it is decoded as
    // UTF-8, and those bytes turn up here as NUL characters.
    if (text.contains(QChar(0)))
        return fail(QStringLiteral("%1: not a text file (NUL characters; UTF-16 without a byte order mark?)")
                        .arg(name));
    // Keeps every address accepted below inside the slot arrays, whatever count the caller passes.
    count = std::clamp(count, 0, kParamSlotCount);
    Contents read;
    std::array<int, kParamSlotCount> firstLine{};
    QStringView rest(text);
    for (int number = 1; !rest.isEmpty(); ++number) {
        // CR LF, LF or CR alone end a line.
        qsizetype end = 0;
        while (end < rest.size() && rest[end] != u'\n' && rest[end] != u'\r')
            ++end;
        const QStringView line = rest.first(end);
        // CR LF is stepped over as one line end; otherwise the LF would count as a blank line and
        // the line numbers in the messages would run ahead.
        if (end < rest.size() && rest[end] == u'\r' && end + 1 < rest.size() && rest[end + 1] == u'\n')
            ++end;
        // A last line without a line end has end equal to the size, so end + 1 must be held back
        // to the size.
        rest = rest.sliced(std::min(end + 1, rest.size()));

        const QStringView body = trimmed(line);
        if (body.isEmpty() || body.front() == u'#')
            continue;
        const auto lineFail = [&](const QString &why) {
            return fail(QStringLiteral("%1, line %2: \"%3\": %4").arg(name).arg(number).arg(shown(line), why));
        };
        const qsizetype eq = body.indexOf(u'=');
        // The split is at the first "=", so in "5=3=1" the value part is "3=1" and fails as a
        // number. The address may carry no sign, which keeps it from being negative when it is
        // used as an index.
        const std::optional<qint64> address = eq < 0 ? std::nullopt : decimal(trimmed(body.first(eq)), false);
        const std::optional<qint64> value = eq < 0 ? std::nullopt : decimal(trimmed(body.sliced(eq + 1)), true);
        if (!address || !value)
            return lineFail(QStringLiteral("not address=value with decimal numbers"));
        // Compared as 64-bit before the narrowing to int, so a huge address cannot wrap into the
        // table. With a count of 0 every address is refused.
        if (*address >= count)
            return lineFail(QStringLiteral("address %1 is outside the table (0..%2)").arg(*address).arg(count - 1));
        const int a = int(*address);
        if (read.named[a])
            return lineFail(QStringLiteral("address %1 is given twice (first on line %2)").arg(a).arg(firstLine[a]));
        if (*value < table.m_nMin[a] || *value > table.m_nMax[a])
            return lineFail(QStringLiteral("value %1 is outside %2..%3 of address %4")
                                .arg(trimmed(body.sliced(eq + 1)))
                                .arg(table.m_nMin[a])
                                .arg(table.m_nMax[a])
                                .arg(a));
        // The bounds span both the signed and the unsigned reading of a register. This matters
        // where the row's own range is wider: with a maximum of 70000, a value of 66000 passes the
        // row and stops here.
        if (*value < -32768 || *value > 65535)
            return lineFail(QStringLiteral("value %1 does not fit a 16-bit register").arg(*value));
        read.named[a] = true;
        read.values[a] = std::int32_t(*value);
        firstLine[a] = number;
        ++read.lines;
    }
    if (read.lines == 0)
        return fail(QStringLiteral("%1: no parameter line (address=value) in it").arg(name));
    contents = read;
    return true;
}

bool Load(const QString &path, const CParamSlots &table, int count, Contents &contents, QString *error)
{
    const bool standardInput = path == QLatin1String("-");
    const QString name = standardInput ? QStringLiteral("standard input") : path;
    QFile file(path);
    const bool open = standardInput ? file.open(stdin, QIODevice::ReadOnly) : file.open(QIODevice::ReadOnly);
    if (!open) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(name, file.errorString());
        return false;
    }
    // Read once to its end (a pipe gives its bytes only once), bounded.
    QByteArray bytes;
    // Asks for up to one byte more than the limit, so that a file of exactly kMaxBytes can be told
    // from a larger one without reading the rest.
    while (bytes.size() <= kMaxBytes) {
        const QByteArray chunk = file.read(kMaxBytes + 1 - bytes.size());
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    // An empty chunk ends the loop at the end of the data and on a read error alike. Without this
    // test, the part read before an error would be parsed as the whole file.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(name, file.errorString());
        return false;
    }
    if (bytes.size() > kMaxBytes) {
        if (error)
            *error = QStringLiteral("%1: larger than %2 bytes, no parameter file").arg(name).arg(kMaxBytes);
        return false;
    }
    return Parse(bytes, name, table, count, contents, error);
}

} // namespace strictparamfile
