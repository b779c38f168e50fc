#include "wave/WaveFile.h"

#include "common/DecimalText.h"
#include "wave/GbkText.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string>
#include <string_view>

namespace wavefile {
namespace {

const char kCrLf[] = "\r\n";

void appendInt(QByteArray &out, std::int64_t v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr - buf);
}

// "%f" without the locale's decimal separator: six decimals, a point.
void appendFixed(QByteArray &out, float v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, double(v), std::chars_format::fixed, 6);
    out.append(buf, r.ptr - buf);
}

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

double outOfRangeValue(std::string_view s)
{
    // Rare: let the C library tell overflow from underflow, in the C locale
    // whatever locale the program runs in.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const std::string copy(s);
    return strtod_l(copy.c_str(), nullptr, c);
}

bool startsWithWord(std::string_view s, const char *word)
{
    const size_t n = std::strlen(word);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if ((s[i] | 0x20) != word[i])
            return false;
    return true;
}

// A value field: blanks, an optional sign, digits with an optional point and
// exponent, stored as a float and kept finite. A field with nothing in it,
// "nan" or "inf" (any case, either sign) is a missing sample (NaN): a
// capture writes a sample the drive did not deliver as an empty field.
// Other text that is no number gives 0. *stop: where the value ends (a value
// never takes in a comma, so a field's text need not be cut out first).
float fieldValue(std::string_view s, const char **stop)
{
    constexpr float kMissing = std::numeric_limits<float>::quiet_NaN();
    size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    *stop = s.data() + i;
    if (i == s.size() || s[i] == ',')
        return kMissing;
    bool negative = false;
    if (s[i] == '+' || s[i] == '-')
        negative = s[i++] == '-';
    const std::string_view digits = s.substr(i);
    *stop = digits.data();
    if (digits.empty() || !((digits[0] >= '0' && digits[0] <= '9') || digits[0] == '.'))
        return startsWithWord(digits, "nan") || startsWithWord(digits, "inf") ? kMissing
                                                                              : 0.0f; // no number
    // Straight to single precision: one correct rounding, as the value is
    // stored in a float.
    float f = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), f,
                                   std::chars_format::fixed | std::chars_format::scientific);
    double v = f;
    *stop = r.ptr;
    if (r.ec == std::errc::result_out_of_range)
        v = outOfRangeValue(digits);
    else if (r.ec != std::errc())
        v = 0;
    constexpr double fmax = std::numeric_limits<float>::max();
    if (!(v <= fmax))
        v = fmax;
    if (negative)
        v = -v;
    return static_cast<float>(v);
}

// One line of the file without its line end (LF, or CR LF).
struct LineReader {
    const char *p;
    const char *end;

    bool next(std::string_view &line)
    {
        if (p >= end)
            return false;
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const char *stop = nl ? nl : end;
        const char *lineEnd = stop;
        if (lineEnd > p && lineEnd[-1] == '\r')
            --lineEnd;
        line = std::string_view(p, size_t(lineEnd - p));
        p = nl ? nl + 1 : end;
        return true;
    }
};

std::string_view afterFirstComma(std::string_view line)
{
    const size_t comma = line.find(',');
    return comma == std::string_view::npos ? line : line.substr(comma + 1);
}

} // namespace

QByteArray format(const Content &c)
{
    QByteArray out;
    out.reserve(160 + qsizetype(c.rows.size()) * 56);
    const QDate d = c.savedAt.date();
    const QTime t = c.savedAt.time();
    QString header = QStringLiteral("Time,%1-%2-%3 %4:%5:%6\r\n")
                         .arg(d.year())
                         .arg(d.month())
                         .arg(d.day())
                         .arg(t.hour())
                         .arg(t.minute())
                         .arg(t.second());
    header += QStringLiteral("Interval(ms),%1\r\n").arg(c.interval);
    header += QStringLiteral("FullScreanPoints,%1\r\n").arg(c.screenPoints);
    header += QStringLiteral("RealPoints,%1\r\n").arg(c.rows.size());
    for (int ch = 0; ch < kChannels; ++ch)
        header += QStringLiteral("TypeCHN%1,").arg(ch + 1) + c.names[ch] + QLatin1String(kCrLf);
    header += QStringLiteral("Time(ms),ValCHN1,ValCHN2,ValCHN3,ValCHN4\r\n");
    out += gbktext::toGbk(header);

    for (const Row &row : c.rows) {
        appendInt(out, row.time);
        out += ',';
        for (int ch = 0; ch < kChannels; ++ch) {
            if (c.written[ch] && std::isfinite(row.value[ch]))
                appendFixed(out, row.value[ch]);
            out += ',';
        }
        out += kCrLf;
    }
    return out;
}

bool parseHeader(const std::array<std::string_view, kHeaderLines> &lines, int count, Content &out,
                 QString *error, bool *utf8)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (count < kHeaderLines)
        return fail(
            QCoreApplication::translate("WaveFile", "波形文件不完整：文件在数据行之前就结束了（只有%1行）。")
                .arg(count));
    // The names are the only text of a file; its data lines are numbers.
    bool textUtf8 = true;
    for (const std::string_view line : lines)
        textUtf8 = textUtf8 && QByteArrayView(line.data(), qsizetype(line.size())).isValidUtf8();
    Content c;
    c.written = {true, true, true, true};
    c.interval = DecimalToInt(afterFirstComma(lines[1]));
    c.screenPoints = DecimalToInt(afterFirstComma(lines[2]));
    c.realPoints = DecimalToInt(afterFirstComma(lines[3]));
    for (int ch = 0; ch < kChannels; ++ch) {
        const std::string_view value = afterFirstComma(lines[size_t(4 + ch)]);
        const QByteArrayView raw(value.data(), qsizetype(value.size()));
        c.names[size_t(ch)] = textUtf8 ? QString::fromUtf8(raw) : gbktext::fromGbk(raw);
    }
    // Lines 1 (the time of saving) and 9 (the column titles) are not read.
    if (c.interval == 0)
        return fail(QCoreApplication::translate("WaveFile", "波形文件的采样间隔为0，无法换算数据点的位置。"));
    if (c.screenPoints < 0 || c.screenPoints > 65535)
        return fail(QCoreApplication::translate("WaveFile", "波形文件的点数%1超出范围(0..65535)。")
                        .arg(c.screenPoints));
    out = std::move(c);
    if (utf8)
        *utf8 = textUtf8;
    return true;
}

Row parseRow(std::string_view line)
{
    // A comma starts the next field; only the first five fields count, and a
    // channel whose field the line does not reach is missing. One pass: each
    // number is read where its field starts, then the rest of the field
    // skipped.
    const char *q = line.data();
    const char *const e = q + line.size();
    const auto fieldEnd = [e](const char *from) {
        while (from < e && *from != ',')
            ++from;
        return from;
    };
    Row row;
    row.value.fill(std::numeric_limits<float>::quiet_NaN());
    const char *comma = fieldEnd(q);
    row.time = DecimalToInt(std::string_view(q, size_t(comma - q)));
    for (int ch = 0; ch < kChannels && comma < e; ++ch) {
        q = comma + 1;
        const char *numberEnd = q;
        row.value[size_t(ch)] = fieldValue(std::string_view(q, size_t(e - q)), &numberEnd);
        comma = fieldEnd(numberEnd);
    }
    return row;
}

bool parse(QByteArrayView bytes, Content &out, QString *error)
{
    LineReader reader{bytes.data(), bytes.data() + bytes.size()};
    std::array<std::string_view, kHeaderLines> header;
    int count = 0;
    while (count < kHeaderLines && reader.next(header[size_t(count)]))
        ++count;
    Content c;
    if (!parseHeader(header, count, c, error))
        return false;
    c.rows.reserve(size_t(std::max(0, std::min(c.screenPoints, c.realPoints))));
    std::string_view line;
    while (reader.next(line))
        if (!line.empty())
            c.rows.push_back(parseRow(line));
    out = std::move(c);
    return true;
}

bool save(const QString &path, const Content &content, QString *error)
{
    QSaveFile file(path);
    const QByteArray bytes = format(content);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool load(const QString &path, Content &out, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error =
                QCoreApplication::translate("WaveFile", "无法打开文件 %1：%2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error =
                QCoreApplication::translate("WaveFile", "读取文件 %1 出错：%2").arg(path, file.errorString());
        return false;
    }
    return parse(bytes, out, error);
}

std::optional<QString> applyPlotRules(Content &c, const PlotRules &rules)
{
    if (rules.interval16Bits) {
        // Taken only when it fits a positive 16-bit value: the low bits of a
        // larger one would be some other interval (65636 would plot as 100).
        if (c.interval <= 0 || c.interval > std::numeric_limits<std::int16_t>::max())
            return QCoreApplication::translate("WaveFile", "非法采样间隔:%1").arg(c.interval);
    }
    if (rules.dropBeforeZero)
        std::erase_if(c.rows, [&c](const Row &row) { return pointIndex(row.time, c.interval) < 0; });
    return std::nullopt;
}

std::optional<QString> pathProblem(const QString &path)
{
    if (path.size() < 5)
        return QCoreApplication::translate("WaveFile", "非法路径:") + path;
    const QString ext = QFileInfo(path).suffix();
    if (ext.toLower() != QLatin1String("csv"))
        return QCoreApplication::translate("WaveFile", "非法文件扩展名:") + ext;
    return std::nullopt;
}

int pointIndex(std::int64_t time, int interval)
{
    if (interval == 0)
        return -1;
    const std::int64_t index = time / interval;
    if (index < std::numeric_limits<int>::min() || index > std::numeric_limits<int>::max())
        return -1;
    return int(index);
}

} // namespace wavefile
