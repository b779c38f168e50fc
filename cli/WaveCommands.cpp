#include "cli/WaveCommands.h"

#include "cli/CliOutput.h"
#include "plot/Plotix.h"
#include "wave/GbkText.h"
#include "wave/WaveFile.h"
#include "wave/WavePlot.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <climits>
#include <cmath>

namespace cli {

namespace {

QByteArray readWhole(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("cannot open %1: %2").arg(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw Failure(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    return bytes;
}

// The file checked as a wave file; its bytes.
QByteArray readWaveFile(const QString &path, wavefile::Content &content)
{
    const QByteArray bytes = readWhole(path);
    QString error;
    if (!wavefile::parse(bytes, content, &error))
        throw Failure(QStringLiteral("%1: %2").arg(path, error));
    return bytes;
}

int show(const Args &a)
{
    if (a.words.size() != 3)
        throw UsageError(QStringLiteral("wave show FILE [--lines N]"));
    const int lines = integerOption(a, QStringLiteral("lines"), 10, 0, 1 << 30);
    wavefile::Content content;
    const QByteArray bytes = readWaveFile(a.words[2], content);
    const QStringList text = gbktext::fromGbkOrUtf8(bytes).split(u'\n');
    const int wanted = wavefile::kHeaderLines + lines;
    for (int i = 0; i < text.size() && i < wanted; ++i) {
        QString line = text[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (i == text.size() - 1 && line.isEmpty())
            break; // the last line end
        out(line);
    }
    return 0;
}

int convert(const Args &a)
{
    if (a.words.size() != 4)
        throw UsageError(QStringLiteral("wave convert --to utf8|gbk IN OUT"));
    const QString to = a.required(QStringLiteral("to")).toLower();
    if (to != QLatin1String("utf8") && to != QLatin1String("gbk"))
        throw UsageError(QStringLiteral("--to takes utf8 or gbk"));
    wavefile::Content content;
    const QByteArray bytes = readWaveFile(a.words[2], content);
    const QString text = gbktext::fromGbkOrUtf8(bytes);
    QByteArray converted;
    if (to == QLatin1String("utf8")) {
        converted = text.toUtf8();
    } else {
        converted = gbktext::toGbk(text);
        if (gbktext::fromGbk(converted) != text)
            throw Failure(QStringLiteral("%1 holds characters that GBK cannot hold").arg(a.words[2]));
    }
    QSaveFile f(a.words[3]);
    if (!f.open(QIODevice::WriteOnly) || f.write(converted) != converted.size() || !f.commit())
        throw Failure(QStringLiteral("cannot write %1: %2").arg(a.words[3], f.errorString()));
    return 0;
}

// The plot set up from a wave file as the windows load one, every channel shown.
void loadIntoPlot(Plotix &plot, const wavefile::Content &c)
{
    waveplot::showFile(plot, c, QStringLiteral("Time:us"));
    plot.SetDisplayCHN1(1);
    plot.SetDisplayCHN2(1);
    plot.SetDisplayCHN3(1);
    plot.SetDisplayCHN4(1);
    plot.RefreshDisplay();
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
    wavefile::Content content;
    readWaveFile(a.words[2], content);

    Plotix plot;
    plot.resize(size);
    plot.ShowScreanRect(QRect(QPoint(0, 0), size));
    plot.initial();
    loadIntoPlot(plot, content);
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
