// Speed of loading a wave file: a file of four channels of 8192 points read,
// checked and shown in the plot (wavefile::load, then the plot steps of the
// window's load: channel types, storage, every value through the plot's add
// with its auto-range, the refresh that ends a load), against reading the
// same bytes and parsing the same numbers with std::from_chars, measured in
// the same run.
// Prints milliseconds per load and the ratio; lower is better, the target is
// at most 2.0.
//   bench_wave [rounds]

#include "plot/Plotix.h"
#include "BenchTiming.h"
#include "wave/WaveFile.h"
#include "wave/WavePlot.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace benchtiming;
constexpr int kPoints = 8192;

// Four channels as a move gives them: position, speed, current, error.
wavefile::Content syntheticRun()
{
    wavefile::Content c;
    c.savedAt = QDateTime(QDate(2026, 12, 24), QTime(9, 5, 7));
    c.interval = 1;
    c.screenPoints = kPoints;
    c.names = {QStringLiteral("电机位置"), QStringLiteral("瞬时转速"), QStringLiteral("A电流"),
               QStringLiteral("跟随误差")};
    for (int i = 0; i < kPoints; ++i) {
        const double t = i / double(kPoints);
        wavefile::Row r;
        r.time = i;
        r.value = {float(100000 * t * t), float(1000 * std::sin(6.28 * t)),
                   float(3.5 * std::cos(40 * t)), float(std::round(25 * std::sin(90 * t)))};
        c.rows.push_back(r);
    }
    return c;
}

// The reference: the same bytes read, the same five numbers of every data
// line parsed, nothing checked or stored but a sum.
double readAndParse(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        std::exit(1);
    const QByteArray bytes = f.readAll();
    const char *p = bytes.constData(), *end = p + bytes.size();
    double sum = 0;
    for (int line = 0; p < end; ++line) {
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const char *stop = nl ? nl : end;
        if (line >= wavefile::kHeaderLines) {
            long long time = 0;
            auto r = std::from_chars(p, stop, time);
            sum += double(time);
            const char *q = r.ptr;
            for (int ch = 0; ch < 4 && q < stop && *q == ','; ++ch) {
                float v = 0;
                r = std::from_chars(q + 1, stop, v);
                sum += v;
                q = r.ptr;
            }
        }
        p = nl ? nl + 1 : end;
    }
    return sum;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    constexpr int kCalls = 5;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    QString error;
    if (!dir.isValid() || !wavefile::save(path, syntheticRun(), &error)) {
        std::fprintf(stderr, "bench_wave: cannot write %s: %s\n", qPrintable(path), qPrintable(error));
        return 1;
    }

    Plotix plot;
    plot.resize(820, 360);
    plot.ShowScreanRect(QRect(0, 0, 820, 360));
    plot.initial();
    auto load = [&] {
        wavefile::Content c;
        if (!wavefile::load(path, c, &error)) {
            std::fprintf(stderr, "bench_wave: %s\n", qPrintable(error));
            std::exit(1);
        }
        waveplot::showFile(plot, c, QStringLiteral("时间(ms)"));
        plot.RefreshDisplay();
    };
    volatile double sink = 0;
    auto reference = [&] { sink = sink + readAndParse(path); };

    // Both once before timing (file cache, allocations); the check that the
    // plot holds the file's last point keeps the work honest.
    load();
    reference();
    std::vector<tagMyPoint> last(kPoints);
    plot.CopyListPoints(last.data(), nullptr, nullptr, nullptr, kPoints);
    if (last[kPoints - 1].x != kPoints - 1 || last[kPoints - 1].y <= 0) {
        std::fprintf(stderr, "bench_wave: the plot does not hold the file\n");
        return 1;
    }

    std::vector<double> tLoad, tRef;
    for (int r = 0; r < rounds; ++r) {
        tRef.push_back(msPerCall(reference, kCalls));
        tLoad.push_back(msPerCall(load, kCalls));
    }
    const double load_ms = median(tLoad), ref_ms = median(tRef);
    std::printf("wave file of 4 x %d points, %lld bytes, median of %d rounds x %d loads\n", kPoints,
                (long long)QFile(path).size(), rounds, kCalls);
    std::printf("  load into the plot            %8.3f ms\n", load_ms);
    std::printf("  read + from_chars (reference) %8.3f ms\n", ref_ms);
    std::printf("ratio load / reference: %.2f (target <= 2.0)\n", load_ms / ref_ms);
    return 0;
}
