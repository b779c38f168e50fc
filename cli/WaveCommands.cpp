#include "cli/WaveCommands.h"

#include "cli/CliOutput.h"
#include "plot/Plotix.h"
#include "wave/GbkText.h"
#include "wave/WaveFile.h"
#include "wave/WavePlot.h"
#include "wave/WaveStream.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace cli {

namespace {

QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

// A file descriptor to read from, closed with it; "-" is stdin, left open.
class InputFd {
public:
    explicit InputFd(const QString &path)
    {
        if (path == QLatin1String("-"))
            return;
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            throw Failure(QStringLiteral("cannot open %1: %2").arg(path, errnoText(errno)));
    }
    ~InputFd()
    {
        if (m_fd != STDIN_FILENO)
            ::close(m_fd);
    }
    InputFd(const InputFd &) = delete;
    InputFd &operator=(const InputFd &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd = STDIN_FILENO;
};

// A wave file open for reading a line at a time, its header checked. The
// file is read as far as the command goes, and never twice.
class WaveInput {
public:
    explicit WaveInput(const QString &path)
        : m_path(path == QLatin1String("-") ? QStringLiteral("stdin") : path), m_fd(path),
          m_stream(wavefile::fdSource(m_fd.fd()))
    {
        QString error;
        if (!m_stream.readHeader(m_header, &error))
            throw Failure(QStringLiteral("%1: %2").arg(m_path, error));
    }

    wavefile::WaveStream &stream() { return m_stream; }
    const wavefile::Content &header() const { return m_header; }
    const QString &name() const { return m_path; } // "stdin" for -
    // Throws when the lines ended on a failed read rather than the file's end.
    void checkRead() const
    {
        if (const int e = m_stream.readError())
            throw Failure(QStringLiteral("cannot read %1: %2").arg(m_path, errnoText(e)));
    }
    QString text(QByteArrayView bytes) const
    {
        return m_stream.utf8() ? QString::fromUtf8(bytes) : gbktext::fromGbk(bytes);
    }

private:
    QString m_path;
    InputFd m_fd;
    wavefile::WaveStream m_stream;
    wavefile::Content m_header;
};

int show(const Args &a)
{
    if (a.words.size() != 3)
        throw UsageError(QStringLiteral("wave show FILE [--lines N]"));
    const int lines = integerOption(a, QStringLiteral("lines"), 10, 0, 1 << 30);
    WaveInput in(a.words[2]);
    // Each line as the file has it, without its line end; a last line that
    // is no more than a line end is none.
    const auto print = [&in](QByteArrayView line) {
        const std::string_view bare = wavefile::WaveStream::withoutLineEnd(line);
        if (bare.empty() && !line.endsWith('\n'))
            return;
        out(in.text(QByteArrayView(bare.data(), qsizetype(bare.size()))));
    };
    for (const QByteArray &line : in.stream().headerLines())
        print(line);
    QByteArrayView line;
    for (int i = 0; i < lines && in.stream().nextLine(line); ++i)
        print(line);
    in.checkRead();
    return 0;
}

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Where convert writes: a file replaced only once it is complete, or stdout
// ("-"), which gets each line as it is converted.
class ConvertOutput {
public:
    explicit ConvertOutput(const QString &path) : m_path(path)
    {
        if (toStdout())
            return;
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::WriteOnly))
            throw Failure(QStringLiteral("cannot write %1: %2").arg(path, m_file.errorString()));
    }
    bool toStdout() const { return m_path == QLatin1String("-"); }
    void write(const QByteArray &bytes)
    {
        if (toStdout()) {
            if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()))
                fail(errnoText(errno));
        } else if (m_file.write(bytes) != bytes.size()) {
            fail(m_file.errorString());
        }
        ++m_lines;
    }
    void commit()
    {
        if (toStdout()) {
            if (std::fflush(stdout) != 0 || std::ferror(stdout))
                fail(errnoText(errno));
        } else if (!m_file.commit()) {
            fail(m_file.errorString());
        }
    }
    // The reason the conversion stopped, with what stdout got by then (a
    // file is left as it was: the unfinished one is dropped).
    [[noreturn]] void fail(const QString &why) const
    {
        if (toStdout())
            throw Failure(QStringLiteral("stopped after %1 lines on stdout: %2").arg(m_lines).arg(why));
        throw Failure(QStringLiteral("cannot write %1: %2").arg(m_path, why));
    }

private:
    QString m_path;
    QSaveFile m_file;
    qint64 m_lines = 0;
};

int convert(const Args &a)
{
    if (a.words.size() != 4)
        throw UsageError(QStringLiteral("wave convert --to utf8|gbk IN OUT (OUT - is stdout)"));
    const QString to = a.required(QStringLiteral("to")).toLower();
    if (to != QLatin1String("utf8") && to != QLatin1String("gbk"))
        throw UsageError(QStringLiteral("--to takes utf8 or gbk"));
    const bool toUtf8 = to == QLatin1String("utf8");
    WaveInput in(a.words[2]);
    // One line at a time: a multi-byte character never holds a line end, in
    // UTF-8 or GBK, and ASCII (every data line as written) is the same in both.
    QByteArray converted;
    const auto convertLine = [&](QByteArrayView line) {
        if (isAscii(line)) {
            converted = line.toByteArray();
            return true;
        }
        const QString text = in.text(line);
        if (toUtf8) {
            converted = text.toUtf8();
            return true;
        }
        converted = gbktext::toGbk(text);
        return gbktext::fromGbk(converted) == text;
    };
    const QString noGbk = QStringLiteral("%1 holds characters that GBK cannot hold").arg(in.name());
    // The header is converted before anything is written: a refused file
    // leaves no output at all.
    QList<QByteArray> header;
    for (const QByteArray &line : in.stream().headerLines()) {
        if (!convertLine(line))
            throw Failure(noGbk);
        header << converted;
    }
    ConvertOutput output(a.words[3]);
    for (const QByteArray &line : header)
        output.write(line);
    QByteArrayView line;
    while (in.stream().nextLine(line)) {
        if (!convertLine(line))
            output.fail(noGbk);
        output.write(converted);
    }
    if (const int e = in.stream().readError())
        output.fail(QStringLiteral("cannot read %1: %2").arg(in.name(), errnoText(e)));
    output.commit();
    return 0;
}

int png(const Args &a)
{
    if (a.words.size() != 3)
        throw UsageError(QStringLiteral("wave png FILE -o OUT.png [--size WxH]"));
    const QString outPath = a.required(QStringLiteral("o"));
    QSize size(820, 360);
    if (a.values.contains(QStringLiteral("size"))) {
        static const QRegularExpression re(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
        const auto m = re.match(a.value(QStringLiteral("size")));
        size = m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
        if (size.width() < 200 || size.height() < 120 || size.width() > 8192 || size.height() > 8192)
            throw UsageError(QStringLiteral("--size takes WxH, from 200x120 to 8192x8192"));
    }
    WaveInput in(a.words[2]);

    // The plot set up from the file as the windows load one, every channel
    // shown; the data lines go straight into its storage, none is kept.
    Plotix plot;
    plot.resize(size);
    plot.ShowScreanRect(QRect(QPoint(0, 0), size));
    plot.initial();
    waveplot::beginFile(plot, in.header());
    wavefile::Row row;
    while (in.stream().nextRow(row))
        waveplot::addRow(plot, in.header(), row);
    in.checkRead();
    waveplot::endFile(plot, in.header(), QStringLiteral("Time:us"));
    plot.SetDisplayCHN1(1);
    plot.SetDisplayCHN2(1);
    plot.SetDisplayCHN3(1);
    plot.SetDisplayCHN4(1);
    plot.RefreshDisplay();
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    plot.render(&image);
    QSaveFile f(outPath);
    if (!f.open(QIODevice::WriteOnly) || !image.save(&f, "PNG") || !f.commit())
        throw Failure(QStringLiteral("cannot write %1: %2").arg(outPath, f.errorString()));
    return 0;
}

} // namespace

int waveCommand(const QStringList &args)
{
    const Args a = parse(args, {QStringLiteral("to"), QStringLiteral("o"), QStringLiteral("size"),
                                QStringLiteral("lines")},
                         {});
    const QString sub = a.words.value(1);
    if (sub == QLatin1String("show"))
        return show(a);
    if (sub == QLatin1String("convert"))
        return convert(a);
    if (sub == QLatin1String("png"))
        return png(a);
    throw UsageError(QStringLiteral("wave show|convert|png ..."));
}

} // namespace cli
