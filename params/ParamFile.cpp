#include "params/ParamFile.h"

#include "common/DecimalText.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <string_view>

namespace paramfile {

namespace {

std::string_view bytesOf(QByteArrayView v) { return std::string_view(v.data(), std::size_t(v.size())); }

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

QByteArrayView trimmed(QByteArrayView v)
{
    while (!v.isEmpty() && isBlank(v.front()))
        v = v.sliced(1);
    while (!v.isEmpty() && isBlank(v.back()))
        v.chop(1);
    return v;
}

// An optional sign and at least one digit, nothing else.
bool isDecimalNumber(QByteArrayView v)
{
    if (!v.isEmpty() && (v.front() == '+' || v.front() == '-'))
        v = v.sliced(1);
    return !v.isEmpty() && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Cuts a stream of bytes into lines and applies each; chunks may end
// anywhere, also between the carriage return and line feed of one line end.
class LineReader {
public:
    LineReader(int n, Values &values, Unrecognised *unrecognised, Addresses *applied = nullptr)
        : m_n(n), m_values(values), m_unrecognised(unrecognised), m_applied(applied) {}

    void feed(QByteArrayView chunk)
    {
        for (const char c : chunk) {
            if (m_bAfterCr && c == '\n') {
                m_bAfterCr = false;
                continue;
            }
            m_bAfterCr = false;
            if (c == '\n' || c == '\r') {
                endLine();
                m_bAfterCr = c == '\r';
            } else if (m_line.size() <= kMaxLineBytes) {
                m_line += c; // what lies beyond the limit no longer matters
            }
        }
    }
    // The last line, when the text does not end with a line end.
    void finish()
    {
        if (!m_line.isEmpty())
            endLine();
    }
    int applied() const { return m_nApplied; }

private:
    void endLine()
    {
        ++m_nLine;
        QByteArrayView line(m_line);
        if (m_nLine == 1 && line.startsWith("\xEF\xBB\xBF"))
            line = line.sliced(3);
        int address = -1;
        const LineUse use = line.size() > kMaxLineBytes ? LineUse::Unrecognised
                                                        : ApplyLine(line, m_n, m_values, &address);
        if (use == LineUse::Applied) {
            ++m_nApplied;
            if (m_applied)
                (*m_applied)[address] = true;
        }
        if (use == LineUse::Unrecognised && m_unrecognised) {
            ++m_unrecognised->count;
            if (m_unrecognised->lines.size() < Unrecognised::kKeptLines)
                m_unrecognised->lines.append(m_nLine);
        }
        m_line.clear();
    }

    int m_n;
    Values &m_values;
    Unrecognised *m_unrecognised;
    Addresses *m_applied;
    QByteArray m_line;
    bool m_bAfterCr = false;
    qint64 m_nLine = 0;
    int m_nApplied = 0;
};

} // namespace

QByteArray Format(const Values &values, int n)
{
    QByteArray out;
    n = std::clamp(n, 0, kParamSlotCount);
    out.reserve(n * 12);
    for (int a = 0; a < n; ++a) {
        out += QByteArray::number(a);
        out += '=';
        out += QByteArray::number(values[a]);
        out += "\r\n";
    }
    return out;
}

LineUse ApplyLine(QByteArrayView line, int n, Values &values, int *appliedAt)
{
    if (trimmed(line).isEmpty())
        return LineUse::Ignored;
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return LineUse::Unrecognised;
    const QByteArrayView key = trimmed(line.first(eq));
    if (!isDecimalNumber(key))
        return LineUse::Unrecognised;
    const std::int32_t address = DecimalToInt(bytesOf(key));
    if (address < 0 || address >= std::min(n, kParamSlotCount))
        return LineUse::Ignored;
    values[address] = DecimalToInt(bytesOf(line.sliced(eq + 1)));
    if (appliedAt)
        *appliedAt = address;
    return LineUse::Applied;
}

int Apply(QByteArrayView text, int n, Values &values, Unrecognised *unrecognised, Addresses *applied)
{
    LineReader reader(n, values, unrecognised, applied);
    reader.feed(text);
    reader.finish();
    return reader.applied();
}

bool Save(const QString &path, const Values &values, int n, QString *error)
{
    QSaveFile file(path);
    const QByteArray bytes = Format(values, n);
    // Unbuffered, so a short write (a full disk) shows at the write itself:
    // a buffered QSaveFile can let a short final flush pass and commit a
    // truncated file as if it were whole.
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    qint64 done = 0;
    while (ok && done < bytes.size()) {
        const qint64 w = file.write(bytes.constData() + done, bytes.size() - done);
        if (w <= 0)
            ok = false;
        else
            done += w;
    }
    if (!ok || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting(); // the temporary file goes; the old file stays
        return false;
    }
    return true;
}

bool Load(const QString &path, int n, Values &values, QString *error, Unrecognised *unrecognised,
          Addresses *applied)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Lines are applied to a copy, which replaces the values only once the
    // whole file has been read.
    Values loaded = values;
    Unrecognised skipped;
    Addresses set{};
    LineReader reader(n, loaded, &skipped, &set);
    char chunk[16384];
    for (;;) {
        const qint64 got = file.read(chunk, sizeof chunk);
        if (got < 0) {
            if (error)
                *error = file.errorString();
            return false;
        }
        if (got == 0)
            break;
        reader.feed(QByteArrayView(chunk, got));
    }
    reader.finish();
    values = loaded;
    if (unrecognised)
        *unrecognised = skipped;
    if (applied)
        *applied = set;
    return true;
}

} // namespace paramfile
